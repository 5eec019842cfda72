// One readable line per thing the code under test did, shared by the fakes so that the order
// of library calls, message boxes and window changes can be checked in one sequence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::test {

using Journal = std::vector<std::string>;

// The texts the fakes log are plain ASCII.
inline std::string Narrow(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) {
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace quorvel::test
