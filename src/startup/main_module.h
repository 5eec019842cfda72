// The state the windows share for the whole run, and the start-up procedure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_choice.h"
#include "startup/ui_text.h"

namespace quorvel {

inline constexpr int16_t kLangJapanese = 1041;
inline constexpr int16_t kLangChinese = 1028;
inline constexpr int16_t kLangEnglish = 1033;

struct MainModule {
  int16_t LangId = 0;
  std::wstring PortName;
  int16_t AxisCount = 0;
  FontSpec FontNormal;
  FontSpec FontBold;
  UiTexts UiText;
  ExtraTexts Extra;
};

inline constexpr const wchar_t* kProgramTitle = L"Quorvel";

// Reads one item of the settings file ("ERROR" when missing).
using SettingsReader =
    std::function<std::wstring(std::wstring_view section, std::wstring_view key)>;

int16_t LanguageFromSettings(const SettingsReader& readItem);
std::vector<std::wstring> SplitCommandLine(std::wstring_view args);
int16_t ApplyCommandLine(int16_t langId, std::wstring_view args);
// Whether every call to the bus library is traced for service: TRACE=1 in the settings file's
// [Config], or /trace on the command line (any case; -trace as well).
bool TraceRequested(const SettingsReader& readItem, std::wstring_view args);
void SetUpFonts(MainModule& shared);
int UiTextBase(int16_t langId);

// What start-up needs from the platform.
struct StartupPlatform {
  SettingsReader readSetting;
  std::wstring commandArgs;  // the command line after the program's name
  TextSource loadText;
};

// Settles the language, fonts and texts; the caller then opens the first window.
void PrepareMain(MainModule& shared, const StartupPlatform& platform);

}  // namespace quorvel
