#include "call_log.h"

namespace quorvel::test {

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

bool IsPoll(const std::string& line) {
  return StartsWith(line, "_init_zvnt_config@24") || StartsWith(line, "_get_zvnt_state@0");
}

}  // namespace

std::vector<std::string> CallLog::Lines() const {
  std::vector<std::string> lines;
  for (const std::string& line : test::Lines(ReadBytes(path_))) {
    if (!line.empty() && line[0] != '#') {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> CallLog::LinesStartingWith(const std::string& start) const {
  std::vector<std::string> lines;
  for (const std::string& line : Lines()) {
    if (StartsWith(line, start)) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> CallLog::Calls() const {
  std::vector<std::string> calls;
  for (std::string line : Lines()) {
    if (IsPoll(line)) {
      continue;
    }
    const size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) {
      line = line.substr(0, line.find(' ', arrow + 4));
    }
    calls.push_back(line);
  }
  return calls;
}

std::vector<std::string> CallLog::CallsWithoutResults() const {
  std::vector<std::string> calls = Calls();
  for (std::string& call : calls) {
    call = call.substr(0, call.find(" -> "));
  }
  return calls;
}

std::vector<std::string> CallLog::CallsFrom(const std::string& from) const {
  const std::vector<std::string> calls = Calls();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (StartsWith(calls[i], from)) {
      return {calls.begin() + static_cast<std::ptrdiff_t>(i), calls.end()};
    }
  }
  return {};
}

std::vector<std::string> CallLog::WaitForCalls(const std::string& from, size_t count) const {
  std::vector<std::string> calls;
  WaitFor([&] { return (calls = CallsFrom(from)).size() >= count; });
  return calls;
}

bool CallLog::WaitForLine(const std::string& start, DWORD timeoutMs) const {
  return WaitFor([&] { return !LinesStartingWith(start).empty(); }, timeoutMs);
}

std::string CallLog::LastCall() const {
  const std::vector<std::string> calls = Calls();
  return calls.empty() ? std::string() : calls.back();
}

}  // namespace quorvel::test
