// The optional call log: one line per call, "<export> <arguments> -> <result> [<notes>]", and
// lines starting with "# " for the simulator's own remarks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "file_ops.h"

namespace zvntsim {

// The arguments of one call as the log shows them: numbers in decimal, texts in quotes.
class LogArgs {
 public:
  LogArgs& number(int32_t value);
  LogArgs& text(const char* value);
  LogArgs& pointee(const int32_t* value);
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// A caller's text up to its NUL, but never more than a command can hold: null when there is
// no NUL that soon.
const char* boundedText(const char* text);
std::string quoteText(const char* text);

class CallLog {
 public:
  CallLog() = default;
  CallLog(std::unique_ptr<LineSink> sink, bool allPolls);

  bool enabled() const { return sink_ != nullptr; }
  void note(std::string_view text);
  void call(std::string_view exportName, const LogArgs& args, int32_t result,
            std::string_view notes = {});
  // A call that crashed inside the library: it has no result. `kind` names what it raises,
  // empty for the access violation of old.
  void crash(std::string_view exportName, const LogArgs& args, std::string_view kind = {});
  // The next polling calls are logged again, so every search shows its first poll.
  void newSearch() { lastPoll_.clear(); }

 private:
  std::unique_ptr<LineSink> sink_;
  bool allPolls_ = false;
  std::map<std::string, std::string, std::less<>> lastPoll_;
};

}  // namespace zvntsim
