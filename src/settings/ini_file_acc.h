// Reads and writes single values of the settings file through the system's profile functions.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

inline constexpr const wchar_t* kSettingsFileName = L"quorvel.ini";
inline constexpr const wchar_t* kMissingValue = L"ERROR";

class CIniFileAcc {
 public:
  CIniFileAcc();

  // "ERROR" when the file, section or key is missing; at most 254 ANSI bytes survive.
  std::wstring Item(std::wstring_view section, std::wstring_view key);
  void SetItem(std::wstring_view section, std::wstring_view key, std::wstring_view value);

  const std::wstring& ININame() const { return iniName_; }
  void SetININame(std::wstring path) { iniName_ = std::move(path); }
  bool RdStatus() const { return rdStatus_; }
  bool WrStatus() const { return wrStatus_; }

 private:
  std::wstring iniName_;
  bool rdStatus_ = true;
  bool wrStatus_ = true;
};

}  // namespace quorvel
