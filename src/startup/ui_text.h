// The interface texts of the chosen language, taken from the string table at start.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace quorvel {

inline constexpr int kUiTextSlots = 351;
using UiTexts = std::array<std::wstring, kUiTextSlots>;

// Texts the tool adds for its own messages; they live in the string table in the same
// three blocks, at base + kExtraTextFirstId + index.
enum class ExtraText {
  LibraryMissing,        // %1 = full path of the library
  ExportMissing,         // %1 = library path, %2 = export name
  CurrentAxisInvalid,    // %1 = the text as typed
  NewAxisInvalid,        // %1 = the text as typed
  ResponseDelayInvalid,  // %1 = the text as typed
  LibraryFailed,         // %1 = the export that was running, %2 = the exception code
  Count
};
inline constexpr int kExtraTextFirstId = 300;
using ExtraTexts = std::array<std::wstring, static_cast<size_t>(ExtraText::Count)>;

// Loads one resource text by id; empty when there is none.
using TextSource = std::function<std::wstring(int id)>;

// The slots the windows use, in the order they are loaded.
inline constexpr std::array<int, 20> kUiTextSlotsUsed = {
    1, 2, 98, 108, 165, 200, 201, 202, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216};

void LoadUiTexts(UiTexts& uiText, int base, const TextSource& source);
void LoadExtraTexts(ExtraTexts& extra, int base, const TextSource& source);

// Replaces %1, %2, ... in a text with the arguments.
std::wstring FormatText(std::wstring_view pattern, std::initializer_list<std::wstring_view> args);

}  // namespace quorvel
