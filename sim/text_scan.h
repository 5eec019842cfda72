// Word-level parsing shared by the config file and the state file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvntsim {

// COM10 and up are where USB adapters appear. A port with nothing on it costs one empty
// PortBus (32 bytes on x86_64), so describing all of them stays a few kilobytes.
inline constexpr int kPortCount = 255;
inline constexpr int kAxisCount = 16;

std::vector<std::string_view> splitWords(std::string_view line);
std::vector<std::string_view> splitLines(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// "0" to "9", "A" to "F" in either case.
std::optional<int> parseHexDigit(std::string_view word);
char hexDigitText(int value);

// Decimal with an optional sign, or hexadecimal after "0x"; must fit 32 bits.
std::optional<int32_t> parseInt32(std::string_view word);

// "address=value", both as parseInt32 reads them.
std::optional<std::pair<int32_t, int32_t>> parseMemoryWord(std::string_view word);

// "COM1" to "COM255" in either case, without leading zeros, as the index 0 to 254.
std::optional<int> parsePort(std::string_view word);
std::string portName(int index);

}  // namespace zvntsim
