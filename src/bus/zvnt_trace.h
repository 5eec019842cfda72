// A trace of every call to the bus library, for service: what the program asked of the library,
// what it answered and how long it took. Off unless asked for; the call guard writes it.
//
// One line per call, plain text (UTF-8), fields separated by single blanks:
//
//   <date> <time> <export> <argument>... -> <result> <output>... <duration>us
//   2026-12-13 14:03:07.123 _read_svmem@12 0 9 &value -> 1 value=4 57us
//
// - date and time: local, with milliseconds, when the call was made;
// - the export's name as the library exports it;
// - the arguments in their order: numbers in decimal; texts in double quotes, with \" \\ and
//   \xHH for every byte outside printable ASCII; a table the library reads as its numbers in
//   brackets, [-1,-1,...,0]; a value the library reads through a pointer as that value; a place
//   the library only writes into as &<name>; null for a null pointer;
// - after " -> ": the result, then what the call left in each place it may write into, as
//   <name>=<value> (tables in brackets), then the call's duration in microseconds.
//
// The part before " -> " is handed to the system before the call is made, the rest once it has
// come back: a line that stops before " -> " is a call that never came back. A call that raised
// an exception inside the library ends " -> exception 0x<code> <duration>us" as the program learns
// of it. Lines starting with "# " are the program's remarks: which program and library at the
// start, "# end" when the program let go of the trace (a trace without it ended in a crash or
// was cut short). Lines end with CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "bus/zvnt_api.h"

namespace quorvel {

// Where the lines go: each piece handed to the system at once, not buffered in the program, so
// that a crash of the program loses nothing written before it. Not flushed to the disk: that
// would add milliseconds to every call and change the bus's timing.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // False when the bytes could not be written.
  virtual bool Write(std::string_view bytes) = 0;
};

struct TraceClock {
  // "2026-12-13 14:03:07.123", local time.
  std::function<std::string()> localTime;
  // A steady count of microseconds.
  std::function<int64_t()> microseconds;
};

// How the trace shows one parameter of an export.
struct TraceParam {
  enum class Kind {
    Value,  // a number or a text, as passed
    In,     // a pointer to what the library reads: shown as what it points to
    Out,    // a pointer to a place the library writes into: &name, and name=value after
    InOut,  // both: its value before among the arguments, name=value after
  };
  Kind kind = Kind::Value;
  const char* name = nullptr;
  size_t count = 1;  // of the values it points to
};

// The parameters of each export, in the order of its arguments.
template <auto Field>
struct ZvntTraceShape;

class ZvntTrace {
 public:
  // A null sink stands for a trace file that could not be opened: nothing is written, and
  // Failed() says so.
  ZvntTrace(std::unique_ptr<TraceSink> sink, TraceClock clock);
  ~ZvntTrace();
  ZvntTrace(const ZvntTrace&) = delete;
  ZvntTrace& operator=(const ZvntTrace&) = delete;

  // Whether something could not be written: from then on nothing more is.
  bool Failed() const;
  // A line of its own, "# " and the text.
  void Remark(std::string_view text);

  struct Call {
    uint64_t number = 0;
    std::string head;  // time, export and arguments
    int64_t startUs = 0;
  };
  // Writes the head of the call's line; the caller makes the call right after.
  Call Begin(const char* exportName, const std::string& arguments);
  void End(const Call& call, int32_t result, const std::string& outputs);
  // Ends the line of the call in flight, which raised this exception and will not come back.
  void Raised(uint32_t code);

 private:
  bool WriteLocked(std::string_view bytes);

  mutable std::mutex mutex_;
  std::unique_ptr<TraceSink> sink_;
  TraceClock clock_;
  bool failed_ = false;
  uint64_t calls_ = 0;
  // The call whose line has its head written but not its end; 0 for none.
  uint64_t open_ = 0;
  int64_t openStartUs_ = 0;
};

// The pieces of a line, for the guard's calls and the tests.
namespace trace_text {
std::string Text(const char* text);
std::string Numbers(std::span<const int32_t> values);
void Append(std::string& line, const TraceParam& param, int32_t value);
void Append(std::string& line, const TraceParam& param, const char* text);
void Append(std::string& line, const TraceParam& param, const int32_t* values);
void Append(std::string& line, const TraceParam& param, const int16_t* values);
void Append(std::string& line, const TraceParam& param, const uint8_t* values);
void AppendOutput(std::string& line, const TraceParam& param, int32_t value);
void AppendOutput(std::string& line, const TraceParam& param, const char* text);
void AppendOutput(std::string& line, const TraceParam& param, const int32_t* values);
void AppendOutput(std::string& line, const TraceParam& param, const int16_t* values);
void AppendOutput(std::string& line, const TraceParam& param, const uint8_t* values);
}  // namespace trace_text

// The arguments of one call as the trace shows them, and what the call left in its outputs.
template <auto Field, typename... Args>
std::string TraceArguments(const Args&... args) {
  static_assert(ZvntTraceShape<Field>::kParams.size() == sizeof...(Args));
  std::string line;
  [[maybe_unused]] size_t i = 0;
  (trace_text::Append(line, ZvntTraceShape<Field>::kParams[i++], args), ...);
  return line;
}

template <auto Field, typename... Args>
std::string TraceOutputs(const Args&... args) {
  std::string line;
  [[maybe_unused]] size_t i = 0;
  (trace_text::AppendOutput(line, ZvntTraceShape<Field>::kParams[i++], args), ...);
  return line;
}

namespace trace_param {
inline constexpr TraceParam kValue{};
constexpr TraceParam In(size_t count = 1) { return {TraceParam::Kind::In, nullptr, count}; }
constexpr TraceParam Out(const char* name, size_t count = 1) {
  return {TraceParam::Kind::Out, name, count};
}
constexpr TraceParam InOut(const char* name) { return {TraceParam::Kind::InOut, name, 1}; }
inline constexpr size_t kTableEntries = 17;
inline constexpr size_t kQueryBufferBytes = 5;
}  // namespace trace_param

template <>
struct ZvntTraceShape<&ZvntApi::reopen_zvnt> {
  static constexpr std::array<TraceParam, 0> kParams{};
};
template <>
struct ZvntTraceShape<&ZvntApi::init_zvnt_config> {
  static constexpr std::array kParams{
      trace_param::kValue, trace_param::kValue, trace_param::kValue,
      trace_param::kValue, trace_param::kValue, trace_param::In(trace_param::kTableEntries)};
};
template <>
struct ZvntTraceShape<&ZvntApi::get_zvnt_state> {
  static constexpr std::array<TraceParam, 0> kParams{};
};
template <>
struct ZvntTraceShape<&ZvntApi::get_axes> {
  static constexpr std::array kParams{trace_param::Out("axes", trace_param::kTableEntries)};
};
template <>
struct ZvntTraceShape<&ZvntApi::close_zvnt_brk> {
  static constexpr std::array<TraceParam, 0> kParams{};
};
template <>
struct ZvntTraceShape<&ZvntApi::memcmd_form1> {
  static constexpr std::array kParams{trace_param::kValue,
                                      trace_param::kValue,
                                      trace_param::kValue,
                                      trace_param::kValue,
                                      trace_param::Out("buffer", trace_param::kQueryBufferBytes),
                                      trace_param::Out("status")};
};
template <>
struct ZvntTraceShape<&ZvntApi::memcmd_form3> {
  static constexpr std::array kParams{trace_param::kValue,         trace_param::kValue,
                                      trace_param::kValue,         trace_param::kValue,
                                      trace_param::InOut("value"), trace_param::Out("status")};
};
template <>
struct ZvntTraceShape<&ZvntApi::read_svmem> {
  static constexpr std::array kParams{trace_param::kValue, trace_param::kValue,
                                      trace_param::Out("value")};
};
template <>
struct ZvntTraceShape<&ZvntApi::write_svmem> {
  static constexpr std::array kParams{trace_param::kValue, trace_param::kValue, trace_param::In()};
};
template <>
struct ZvntTraceShape<&ZvntApi::load_param> {
  static constexpr std::array kParams{trace_param::kValue};
};
template <>
struct ZvntTraceShape<&ZvntApi::cmd_unform> {
  static constexpr std::array kParams{trace_param::kValue, trace_param::kValue, trace_param::kValue,
                                      trace_param::Out("reply1"), trace_param::Out("reply2")};
};
template <>
struct ZvntTraceShape<&ZvntApi::exchg_2axes> {
  static constexpr std::array kParams{trace_param::kValue, trace_param::kValue};
};

// The trace's first remarks: Quorvel's version and build, the program (its file name), the
// process and the library's path (UTF-8), and what the lines hold.
void RemarkStart(ZvntTrace& trace, std::string_view program, uint32_t processId,
                 std::string_view libraryPath);

// The system's side (zvnt_trace_win32.cpp).
// `path` opened for appending (created when missing), for this program alone to write; null
// when it cannot be.
std::unique_ptr<TraceSink> OpenTraceFile(const std::wstring& path);
// A new %LOCALAPPDATA%\Quorvel\trace-<yyyymmdd>-<hhmmss>.log, the folder created when missing;
// null when it cannot be made.
std::unique_ptr<TraceSink> CreateWindowTraceFile();
TraceClock SystemTraceClock();
// RemarkStart for this process and the library at `libraryPath`.
void RemarkStart(ZvntTrace& trace, const std::wstring& libraryPath);

}  // namespace quorvel
