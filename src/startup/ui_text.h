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
  LibraryMissing,         // %1 = every place looked in, one per line
  ExportMissing,          // %1 = library path, %2 = export name
  CurrentAxisInvalid,     // %1 = the text as typed
  NewAxisInvalid,         // %1 = the text as typed
  ResponseDelayInvalid,   // %1 = the text as typed
  Library64ForProgram32,  // %1 = library path
  Library32ForProgram64,  // %1 = library path
  LibraryLoadFailed,      // %1 = library path, %2 = the system's error code, %3 = its text
  LibraryFailed,          // %1 = the export that was running, %2 = the exception code
  BaudRateNotKept,  // %1 = rate written, %2 = its code, %3 = rate held (or BaudCodeOutsideTable),
                    // %4 = the whole code held
  ResponseDelayNotKept,   // %1 = delay written, %2 = delay held
  AxisNumberNotKept,      // %1 = the number before, %2 = the new number that does not answer
  // Why the search failed, shown in the port window until the next search; %1 = the port.
  SearchNoSuchPort,
  SearchPortInUse,
  SearchNoBus,
  SearchNoAxis,
  SearchTimedOut,          // %2 = the search's bound in seconds
  SearchPortError,         // %2 = the system's error number, %3 = its text
  SearchPortNoAnswer,      // %2 = the open's bound in seconds
  SearchQueryRefused,      // %2 = the axis, %3 = the fault code
  SearchReadBackFailed,    // %2 = the axis
  SearchAxisWindowFailed,
  BaudCodeOutsideTable,  // said in BaudRateNotKept's %3 for a code that is no rate of the table
  // What a screen reader says for the axis window's three Change buttons, which all show the same
  // caption, and for the response-delay box, whose unit stands beside it.
  ChangeAxisNumberName,
  ChangeBaudRateName,
  ChangeResponseDelayName,
  ResponseDelayBoxName,
  Count
};
inline constexpr int kExtraTextFirstId = 300;
using ExtraTexts = std::array<std::wstring, static_cast<size_t>(ExtraText::Count)>;

// Loads one resource text by id; empty when there is none.
using TextSource = std::function<std::wstring(int id)>;

// The slots of UiText that are filled, named after the text they hold; the resource id of a text
// is its language's base plus its slot.
namespace ui_slot {
inline constexpr int kBaudRate = 1;
inline constexpr int kResponseDelayTime = 2;
inline constexpr int kExit = 98;
inline constexpr int kAbnormalComm = 108;
inline constexpr int kFailedInCommunication = 165;
inline constexpr int kSetUpCommunication = 200;
inline constexpr int kBaudRateLower = 201;  // loaded, not shown
inline constexpr int kPort = 202;
inline constexpr int kExitUnused = 205;  // loaded, not shown
inline constexpr int kSet = 206;
inline constexpr int kStop = 207;
inline constexpr int kWaitForAWhile = 208;
inline constexpr int kSearchingForAxisNumber = 209;
inline constexpr int kSelectThePort = 210;
inline constexpr int kAxisNumberCannotBeAssigned = 211;  // loaded, not shown
inline constexpr int kCurrentAxisNumber = 212;
inline constexpr int kSearch = 213;  // loaded, not shown
inline constexpr int kAssignAxisNumber = 214;
inline constexpr int kChange = 215;
inline constexpr int kOnlyOneAxis = 216;
}  // namespace ui_slot

// The slots the windows use, in the order they are loaded.
inline constexpr std::array<int, 20> kUiTextSlotsUsed = {
    ui_slot::kBaudRate,
    ui_slot::kResponseDelayTime,
    ui_slot::kExit,
    ui_slot::kAbnormalComm,
    ui_slot::kFailedInCommunication,
    ui_slot::kSetUpCommunication,
    ui_slot::kBaudRateLower,
    ui_slot::kPort,
    ui_slot::kExitUnused,
    ui_slot::kSet,
    ui_slot::kStop,
    ui_slot::kWaitForAWhile,
    ui_slot::kSearchingForAxisNumber,
    ui_slot::kSelectThePort,
    ui_slot::kAxisNumberCannotBeAssigned,
    ui_slot::kCurrentAxisNumber,
    ui_slot::kSearch,
    ui_slot::kAssignAxisNumber,
    ui_slot::kChange,
    ui_slot::kOnlyOneAxis,
};

void LoadUiTexts(UiTexts& uiText, int base, const TextSource& source);
void LoadExtraTexts(ExtraTexts& extra, int base, const TextSource& source);

// Replaces %1, %2, ... in a text with the arguments.
std::wstring FormatText(std::wstring_view pattern, std::initializer_list<std::wstring_view> args);

}  // namespace quorvel
