#include <windows.h>

#include "platform/win32_text.h"
#include "settings/ini_file_acc.h"

namespace quorvel {

namespace {
constexpr DWORD kBufferSize = 255;
}

CIniFileAcc::CIniFileAcc() : iniName_(ExecutableDirectory() + L"\\" + kSettingsFileName) {}

std::wstring CIniFileAcc::Item(std::wstring_view section, std::wstring_view key) {
  char buffer[kBufferSize] = {};
  const std::string ansiSection = ToAnsi(section);
  const std::string ansiKey = ToAnsi(key);
  const std::string ansiPath = ToAnsi(iniName_);
  GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), "ERROR", buffer, kBufferSize,
                           ansiPath.c_str());
  std::wstring value = FromAnsi(std::string_view(buffer, strnlen(buffer, kBufferSize)));
  rdStatus_ = value != kMissingValue;
  return value;
}

void CIniFileAcc::SetItem(std::wstring_view section, std::wstring_view key,
                          std::wstring_view value) {
  const std::string ansiSection = ToAnsi(section);
  const std::string ansiKey = ToAnsi(key);
  const std::string ansiValue = ToAnsi(value);
  const std::string ansiPath = ToAnsi(iniName_);
  wrStatus_ = WritePrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), ansiValue.c_str(),
                                         ansiPath.c_str()) != 0;
}

}  // namespace quorvel
