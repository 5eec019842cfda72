// A text argument of a library call as the trace and the stand-in's call log both write it:
// in double quotes, with '"' and '\' escaped and every byte outside printable ASCII as \xHH, so
// that a line of either reads the same and stays one line of ASCII.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvel {

inline std::string QuotedText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace quorvel
