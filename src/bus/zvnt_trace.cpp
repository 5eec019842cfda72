#include "bus/zvnt_trace.h"

#include <cstdio>
#include <vector>

#include "bus/quoted_text.h"
#include "version.h"

namespace quorvel {

namespace {
// Lines as the system's own editors show them.
constexpr const char* kLineEnd = "\r\n";
}  // namespace

namespace trace_text {
namespace {

template <typename T>
std::string Pointee(const TraceParam& param, const T* values) {
  if (values == nullptr) {
    return "null";
  }
  if (param.count == 1) {
    return std::to_string(static_cast<int32_t>(*values));
  }
  std::vector<int32_t> widened(values, values + param.count);
  return Numbers(widened);
}

template <typename T>
void AppendPointer(std::string& line, const TraceParam& param, const T* values) {
  line += ' ';
  if (param.kind == TraceParam::Kind::Out) {
    line += '&';
    line += param.name;
  } else {
    line += Pointee(param, values);
  }
}

template <typename T>
void AppendPointerOutput(std::string& line, const TraceParam& param, const T* values) {
  if (param.kind == TraceParam::Kind::Out || param.kind == TraceParam::Kind::InOut) {
    line += ' ';
    line += param.name;
    line += '=';
    line += Pointee(param, values);
  }
}

}  // namespace

std::string Text(const char* text) {
  return text == nullptr ? "null" : QuotedText(text);
}

std::string Numbers(std::span<const int32_t> values) {
  std::string list = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      list += ',';
    }
    list += std::to_string(values[i]);
  }
  return list + ']';
}

void Append(std::string& line, const TraceParam&, int32_t value) {
  line += ' ';
  line += std::to_string(value);
}
void Append(std::string& line, const TraceParam&, const char* text) {
  line += ' ';
  line += Text(text);
}
void Append(std::string& line, const TraceParam& param, const int32_t* values) {
  AppendPointer(line, param, values);
}
void Append(std::string& line, const TraceParam& param, const int16_t* values) {
  AppendPointer(line, param, values);
}
void Append(std::string& line, const TraceParam& param, const uint8_t* values) {
  AppendPointer(line, param, values);
}

void AppendOutput(std::string&, const TraceParam&, int32_t) {}
void AppendOutput(std::string&, const TraceParam&, const char*) {}
void AppendOutput(std::string& line, const TraceParam& param, const int32_t* values) {
  AppendPointerOutput(line, param, values);
}
void AppendOutput(std::string& line, const TraceParam& param, const int16_t* values) {
  AppendPointerOutput(line, param, values);
}
void AppendOutput(std::string& line, const TraceParam& param, const uint8_t* values) {
  AppendPointerOutput(line, param, values);
}

}  // namespace trace_text

ZvntTrace::ZvntTrace(std::unique_ptr<TraceSink> sink, TraceClock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)), failed_(sink_ == nullptr) {}

// A trace that ends without this line ended with the program killed or crashed.
ZvntTrace::~ZvntTrace() { Remark("end"); }

bool ZvntTrace::Failed() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

void ZvntTrace::Remark(std::string_view text) {
  const std::lock_guard lock(mutex_);
  std::string line = open_ != 0 ? std::string(kLineEnd) + "# " : "# ";
  open_ = 0;
  line += text;
  line += kLineEnd;
  WriteLocked(line);
}

ZvntTrace::Call ZvntTrace::Begin(const char* exportName, const std::string& arguments) {
  Call call;
  call.head = clock_.localTime() + ' ' + exportName + arguments;
  const std::lock_guard lock(mutex_);
  call.number = ++calls_;
  // A call made while another one's line is open, from inside the library, gets a line of its
  // own; the other one's line is written whole when that call comes back.
  const bool written = WriteLocked(open_ != 0 ? kLineEnd + call.head : call.head);
  open_ = written ? call.number : 0;
  call.startUs = clock_.microseconds();
  openStartUs_ = call.startUs;
  return call;
}

void ZvntTrace::End(const Call& call, int32_t result, const std::string& outputs) {
  const int64_t durationUs = clock_.microseconds() - call.startUs;
  std::string tail = " -> " + std::to_string(result) + outputs + ' ' + std::to_string(durationUs) +
                     "us" + kLineEnd;
  const std::lock_guard lock(mutex_);
  if (open_ != call.number) {
    tail = (open_ != 0 ? kLineEnd : "") + call.head + tail;
  }
  open_ = 0;
  WriteLocked(tail);
}

void ZvntTrace::Raised(uint32_t code) {
  const std::lock_guard lock(mutex_);
  if (open_ == 0) {
    return;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  const int64_t durationUs = clock_.microseconds() - openStartUs_;
  open_ = 0;
  WriteLocked(std::string(" -> exception ") + hex + ' ' + std::to_string(durationUs) + "us" +
              kLineEnd);
}

void RemarkStart(ZvntTrace& trace, std::string_view program, uint32_t processId,
                 std::string_view libraryPath) {
  const char* build = sizeof(void*) == 8 ? "x64" : "x86";
  trace.Remark(std::string("Quorvel ") + QUORVEL_VERSION_TEXT + " " + build + ", " +
               std::string(program) + ", process " + std::to_string(processId) + ", library " +
               std::string(libraryPath));
  trace.Remark("<date> <time> <export> <arguments> -> <result> <outputs> <duration>us");
}

bool ZvntTrace::WriteLocked(std::string_view bytes) {
  if (failed_) {
    return false;
  }
  failed_ = !sink_->Write(bytes);
  return !failed_;
}

}  // namespace quorvel
