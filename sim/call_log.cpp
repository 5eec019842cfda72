#include "call_log.h"

#include "bus/quoted_text.h"
#include "export_names.h"

namespace zvntsim {
namespace {

constexpr size_t kLongestText = 64;

bool isPolling(std::string_view exportName) {
  return exportName == kInitZvntConfig || exportName == kGetZvntState;
}

}  // namespace

LogArgs& LogArgs::number(int32_t value) {
  text_ += " " + std::to_string(value);
  return *this;
}

LogArgs& LogArgs::text(const char* value) {
  text_ += " " + quoteText(value);
  return *this;
}

LogArgs& LogArgs::pointee(const int32_t* value) {
  text_ += value ? " " + std::to_string(*value) : std::string(" null");
  return *this;
}

const char* boundedText(const char* text) {
  if (text == nullptr) return nullptr;
  for (size_t i = 0; i < kLongestText; ++i) {
    if (text[i] == '\0') return text;
  }
  return nullptr;
}

std::string quoteText(const char* text) {
  const char* bounded = boundedText(text);
  if (bounded == nullptr) return text ? "too-long" : "null";
  return quorvel::QuotedText(bounded);
}

CallLog::CallLog(std::unique_ptr<LineSink> sink, bool allPolls)
    : sink_(std::move(sink)), allPolls_(allPolls) {}

void CallLog::note(std::string_view text) {
  if (sink_) sink_->write("# " + std::string(text));
}

void CallLog::call(std::string_view exportName, const LogArgs& args, int32_t result,
                   std::string_view notes) {
  if (!sink_) return;
  std::string line = std::string(exportName) + args.str() + " -> " + std::to_string(result);
  if (!notes.empty()) line += " " + std::string(notes);
  if (!allPolls_ && isPolling(exportName)) {
    auto last = lastPoll_.find(exportName);
    if (last != lastPoll_.end() && last->second == line) return;
    lastPoll_.insert_or_assign(std::string(exportName), line);
  }
  sink_->write(line);
}

void CallLog::crash(std::string_view exportName, const LogArgs& args, std::string_view kind) {
  if (!sink_) return;
  std::string line = std::string(exportName) + args.str() + " -> crash";
  if (!kind.empty()) line += " " + std::string(kind);
  sink_->write(line);
}

}  // namespace zvntsim
