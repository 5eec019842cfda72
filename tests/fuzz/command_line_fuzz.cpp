// quorvelc's command line: any words at all are either accepted, with every value in the form
// the bus needs, or refused with a one-line message in plain ASCII; the same words always give
// the same answer. Input: UTF-16 units, the words separated by U+0000.
#include <set>

#include "axis/baud_table.h"
#include "console/console_args.h"
#include "fuzz_support.h"

namespace {

std::vector<std::wstring> Words(const std::wstring& text) {
  std::vector<std::wstring> words;
  size_t start = 0;
  for (size_t at = text.find(L'\0'); at != std::wstring::npos; at = text.find(L'\0', start)) {
    words.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  words.push_back(text.substr(start));
  return words;
}

bool PlainAscii(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) {
      return false;
    }
  }
  return !text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::vector<std::wstring> words = Words(fuzz::Utf16Units(data, size));
  const ConsoleParse parse = ParseConsoleArgs(words);
  const ConsoleParse again = ParseConsoleArgs(words);
  QUORVEL_FUZZ_CHECK(parse.args.has_value() == again.args.has_value());
  QUORVEL_FUZZ_CHECK(parse.error == again.error);

  static const std::set<std::string> kCommands = {"", "ports", "scan", "show", "set",
                                                  "backup", "restore", "check",
                                                  "version", "help"};
  QUORVEL_FUZZ_CHECK(kCommands.count(parse.command) == 1);
  if (!parse.args) {
    QUORVEL_FUZZ_CHECK(PlainAscii(parse.error));
    return 0;
  }
  QUORVEL_FUZZ_CHECK(parse.error.empty());
  QUORVEL_FUZZ_CHECK(!parse.command.empty());
  const ConsoleArgs& args = *parse.args;
  if (args.verb == ConsoleVerb::Help) {
    QUORVEL_FUZZ_CHECK(!ConsoleHelp(args.helpTopic).empty());
    return 0;
  }
  const bool onBus = args.verb != ConsoleVerb::Ports && args.verb != ConsoleVerb::Version;
  QUORVEL_FUZZ_CHECK((args.port.number == 0) != onBus);
  if (onBus) {
    const auto port = ComPort::FromName(args.port.WideName());
    QUORVEL_FUZZ_CHECK(port && *port == args.port);
  }
  QUORVEL_FUZZ_CHECK(!args.axis || (*args.axis >= 0 && *args.axis <= 15));
  QUORVEL_FUZZ_CHECK(!args.newAxis || (*args.newAxis >= 0 && *args.newAxis <= 15));
  QUORVEL_FUZZ_CHECK(!args.baudCode || BaudRowForExactCode(*args.baudCode) != nullptr);
  const bool changes = args.newAxis || args.baudCode || args.delay;
  QUORVEL_FUZZ_CHECK(changes == (args.verb == ConsoleVerb::Set));
  const bool withFile = args.verb == ConsoleVerb::Backup || args.verb == ConsoleVerb::Restore ||
                        args.verb == ConsoleVerb::Check;
  QUORVEL_FUZZ_CHECK(args.file.empty() != withFile);
  // A file command names one axis or all of them, never both; show and set always one.
  QUORVEL_FUZZ_CHECK(!(args.all && args.axis));
  QUORVEL_FUZZ_CHECK(args.all == (withFile && !args.axis));
  QUORVEL_FUZZ_CHECK(args.axis.has_value() ==
                     (args.verb == ConsoleVerb::Show || args.verb == ConsoleVerb::Set ||
                      (withFile && !args.all)));
  QUORVEL_FUZZ_CHECK(args.timeoutSeconds >= 1 && args.timeoutSeconds <= 3600);
  QUORVEL_FUZZ_CHECK(args.tag.size() <= 4 * kMaxTagLength);
  return 0;
}
