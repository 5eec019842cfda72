// Why a search left no axis to work with, told apart from what the library reported during the
// search and from opening the port alone once the library has let it go; and, after a search
// that found axes, which step with the first of them failed. Both programs say it from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bus/kel_wrapper.h"
#include "platform/serial_ports.h"

namespace quorvel {

enum class SearchFailure {
  NoSuchPort,        // the PC has no such port, or its adapter was pulled out
  PortInUse,         // another program holds the port
  NoBus,             // the library could not set up the bus on the port (its state said so)
  NoAxis,            // the bus was set up, but no axis answered
  TimedOut,          // the bus was still setting up at the search's bound
  PortError,         // the port could not be opened for another reason: the system's error
  PortNoAnswer,      // opening the port had not come back at the look's bound
  QueryRefused,      // an axis answered the search, then refused "Q1"
  ReadBackFailed,    // an axis answered the search and "Q1", but its settings could not be read
  AxisWindowFailed,  // axes answered, but the window to show them could not be made
};

struct SearchReason {
  SearchReason() = default;
  // Not explicit: a reason is mostly its failure alone.
  SearchReason(SearchFailure why, uint32_t systemError = 0, std::wstring systemText = {})
      : failure(why), error(systemError), errorText(std::move(systemText)) {}
  static SearchReason OnAxis(SearchFailure why, int32_t axisNumber) {
    SearchReason reason(why);
    reason.axis = axisNumber;
    return reason;
  }

  SearchFailure failure = SearchFailure::NoBus;
  uint32_t error = 0;      // PortError: the system's error number
  std::wstring errorText;  // PortError: the system's words for it
  int32_t axis = -1;       // QueryRefused, ReadBackFailed: the axis
  bool operator==(const SearchReason&) const = default;
};

// What a reason's texts say besides the port (%1): the window's text in the string table and
// quorvelc's message take the same values, %2 and %3.
enum class SearchDetail {
  None,
  Bound,        // %2 = the search's bound in seconds
  SystemError,  // %2 = the system's error number, %3 = its text
  OpenBound,    // %2 = the open's bound in seconds
  Axis,         // %2 = the axis
  AxisAndFault, // %2 = the axis, %3 = the fault code of the refused step
};

// Everything both programs say about one reason, in one row.
struct SearchFailureRow {
  SearchFailure failure;
  const char* word;  // for scripts: quorvelc's JSON "reason"
  // The window's text: the string table's search texts in this order, the first one 0.
  int textSlot;
  // quorvelc's exit code (console/exit_codes.h): 3, no connection; 5, an axis refused a step.
  int exitCode;
  SearchDetail detail;
  // quorvelc's message, %1 the port. An axis's refused step it says in its own words, with its
  // fault code; the axis window is the window program's alone.
  const wchar_t* consoleText;
};

inline constexpr SearchFailureRow kSearchFailures[] = {
    {SearchFailure::NoSuchPort, "no-port", 0, 3, SearchDetail::None,
     L"no connection on %1: this PC has no %1"},
    {SearchFailure::PortInUse, "port-in-use", 1, 3, SearchDetail::None,
     L"no connection on %1: %1 is in use by another program"},
    {SearchFailure::NoBus, "no-bus", 2, 3, SearchDetail::None,
     L"no connection on %1: the bus library could not set up the bus on it"},
    {SearchFailure::NoAxis, "no-axis", 3, 3, SearchDetail::None,
     L"no connection on %1: the bus is set up, but no axis answers"},
    {SearchFailure::TimedOut, "timed-out", 4, 3, SearchDetail::Bound,
     L"the bus on %1 was still setting up after %2 s"},
    {SearchFailure::PortError, "port-error", 5, 3, SearchDetail::SystemError,
     L"no connection on %1: %1 could not be opened (Windows error %2: %3)"},
    {SearchFailure::PortNoAnswer, "port-no-answer", 6, 3, SearchDetail::OpenBound,
     L"no connection on %1: %1 did not answer within %2 s of being opened"},
    {SearchFailure::QueryRefused, "query-refused", 7, 5, SearchDetail::AxisAndFault,
     L"no connection on %1"},
    {SearchFailure::ReadBackFailed, "read-back-failed", 8, 5, SearchDetail::Axis,
     L"no connection on %1"},
    {SearchFailure::AxisWindowFailed, "no-axis-window", 9, 3, SearchDetail::None,
     L"no connection on %1"},
};
inline constexpr int kSearchFailureCount =
    static_cast<int>(sizeof(kSearchFailures) / sizeof(kSearchFailures[0]));

// The row of a reason.
const SearchFailureRow& SearchFailureRowOf(SearchFailure failure);

// The word for scripts ("no-port", "port-in-use", "no-bus", "no-axis", "timed-out",
// "port-error", "port-no-answer", "query-refused", "read-back-failed", "no-axis-window").
const char* SearchFailureWord(SearchFailure failure);

// %2 and %3 of the reason's texts (empty where its texts have none). `boundMs` is the search's
// bound, `openBoundMs` the port look's; `axisText` the reason's axis as written and
// `queryFault` the fault code of a refused query (the axis's own texts, above the bus).
std::array<std::wstring, 2> SearchFailureDetails(const SearchReason& reason, uint64_t boundMs,
                                                 uint64_t openBoundMs, std::wstring_view axisText,
                                                 std::wstring_view queryFault);

// How long the look at a port may take. A library may let its port go on a thread of its own a
// moment after its close has returned: a port in use is looked at again for a while before it
// is said to be so. An open can take seconds (a Bluetooth port connects first): it is waited for
// only so long.
struct PortLookLimits {
  uint64_t openBoundMs = 3000;     // the whole look, every open included
  uint64_t releaseBoundMs = 1000;  // how long a port in use is looked at again
  uint64_t againAfterMs = 50;      // between two looks at a port in use
  uint32_t waitSliceMs = 10;       // the longest wait for input between two asks of an open
};

// Opens the port alone, on a thread of its own where the port list has one, while `pump` keeps
// the window answering; again while another program holds it, up to the limits.
PortCheck LookAtPort(SerialPortList& ports, int number, EventPump& pump,
                     const PortLookLimits& limits = {});

// After a search that ended without an axis (not aborted), once the library has let the port
// go. `listedBefore` is whether the system listed the port when the search began: a port gone
// from the list since then was pulled out. Without a port list (or a port) the library's
// own answer stands.
SearchReason DiagnoseSearch(const KelWrapper& bus, SerialPortList* ports, ComPort port,
                            bool listedBefore, EventPump& pump, const PortLookLimits& limits = {});

}  // namespace quorvel
