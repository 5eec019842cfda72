#include "platform/serial_ports.h"

namespace quorvel {

int ComPortNumber(std::wstring_view name) {
  if (name.size() < 4 || name.size() > 6) {
    return 0;
  }
  for (size_t i = 0; i < 3; ++i) {
    if ((name[i] | 0x20) != L"com"[i]) {
      return 0;
    }
  }
  // "COM012" is no port's name: the system names them without leading zeros.
  if (name[3] == L'0') {
    return 0;
  }
  int number = 0;
  for (wchar_t c : name.substr(3)) {
    if (c < L'0' || c > L'9') {
      return 0;
    }
    number = number * 10 + (c - L'0');
  }
  return number <= kHighestComPort ? number : 0;
}

}  // namespace quorvel
