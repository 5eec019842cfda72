// Which processor a Windows program image (.exe or .dll) is built for, read from its headers:
// a library of the other architecture cannot be loaded, and the user must be told which.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quorvel {

enum class ImageArchitecture { Unknown, X86, X64, Arm64 };

// The first bytes of the file; 4096 always cover the headers this reads.
inline constexpr size_t kImageHeaderBytes = 4096;
ImageArchitecture ImageArchitectureOf(std::span<const unsigned char> fileStart);

// The architecture this program was built for.
constexpr ImageArchitecture ProgramArchitecture() {
#if defined(__x86_64__) || defined(_M_X64)
  return ImageArchitecture::X64;
#elif defined(__i386__) || defined(_M_IX86)
  return ImageArchitecture::X86;
#elif defined(__aarch64__) || defined(_M_ARM64)
  return ImageArchitecture::Arm64;
#else
  return ImageArchitecture::Unknown;
#endif
}

}  // namespace quorvel
