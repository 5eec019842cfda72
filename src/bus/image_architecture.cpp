/*
 * Follows the offset stored at 0x3C of the DOS header to the PE signature and the machine field
 * behind it, and answers Unknown when a check fails or the machine is not listed.
 */
#include "bus/image_architecture.h"

#include <cstdint>

namespace quorvel {
namespace {

uint32_t LittleEndian(std::span<const unsigned char> bytes, size_t at, size_t width) {
  uint32_t value = 0;
  // Highest byte first: 4C 01 gives 0x01, then 0x014C.
  for (size_t i = width; i-- > 0;) {
    value = (value << 8) | bytes[at + i];
  }
  return value;
}

}  // namespace

ImageArchitecture ImageArchitectureOf(std::span<const unsigned char> fileStart) {
  constexpr size_t kNewHeaderOffsetAt = 0x3C;
  if (fileStart.size() < kNewHeaderOffsetAt + 4 || fileStart[0] != 'M' || fileStart[1] != 'Z') {
    return ImageArchitecture::Unknown;
  }
  // The offset is file data of up to 32 bits: it is compared with the size before the subtraction,
  // which would otherwise wrap to a huge value.
  const size_t peHeader = LittleEndian(fileStart, kNewHeaderOffsetAt, 4);
  // The signature "PE\0\0" and the two bytes of the machine field that follows it.
  if (peHeader > fileStart.size() || fileStart.size() - peHeader < 6 ||
      LittleEndian(fileStart, peHeader, 4) != 0x00004550) {
    return ImageArchitecture::Unknown;
  }
  switch (LittleEndian(fileStart, peHeader + 4, 2)) {
    case 0x014C:
      return ImageArchitecture::X86;
    case 0x8664:
      return ImageArchitecture::X64;
    case 0xAA64:
      return ImageArchitecture::Arm64;
    default:
      return ImageArchitecture::Unknown;
  }
}

}  // namespace quorvel
