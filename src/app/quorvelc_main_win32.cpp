// quorvelc.exe: the console companion. The same bus library from the same places, the same
// search and bus steps as the window; its commands and output are in console/commissioning,
// and how it ends, whatever happens, in console/console_ending_win32.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bus/zvnt_call_guard.h"
#include "bus/zvnt_library.h"
#include "bus/zvnt_trace.h"
#include "console/commissioning.h"
#include "console/console_ending_win32.h"
#include "console/console_platform_win32.h"
#include "platform/late_bound_win32.h"
#include "platform/win32_text.h"
#include "startup/last_chance_win32.h"
#include "startup/main_module.h"
#include "startup/start_failure.h"

namespace quorvel {
namespace {

std::string Hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

// A crash inside the library: the answer first, with the changes made so far and the one under
// way (its log line too), then the close where that is safe. The close may fault again, and a
// thread of the library's own may fault on the way out: the answer is out by then.
LastChanceEnding ConsoleLastChance(ConsoleEnding& ending, const ZvntCallGuard* guard) {
  LastChanceEnding last;
  last.secondFaultCode = exit_code::kLibraryCrashed;
  last.libraryFault = [&ending, guard](const ZvntFault& fault) -> unsigned {
    const std::string name = fault.exportName != nullptr ? fault.exportName : "?";
    const bool closeIsSafe = guard != nullptr && guard->CloseIsSafe();
    const int code = ending.AnswerFromOutside(
        exit_code::kLibraryCrashed,
        "the bus library failed inside " + name + " (exception " + Hex(fault.code) +
            "); the connection " + (closeIsSafe ? "is closed next" : "was left open"),
        "library failed");
    if (closeIsSafe) {
      CloseWhatCanBeClosed(*guard);
    }
    return static_cast<unsigned>(code);
  };
  // A fault of the program's own leaves the library sound: it is closed as usual.
  last.ownFault = [&ending, guard](uint32_t code) -> unsigned {
    const int exitCode = ending.AnswerFromOutside(
        exit_code::kInternal, "internal error: exception " + Hex(code) + " in quorvelc",
        "internal error");
    if (guard != nullptr) {
      CloseWhatCanBeClosed(*guard);
    }
    return static_cast<unsigned>(exitCode);
  };
  return last;
}

// An ending from outside with no command to ask (before it exists, or after it is gone).
class EndNowFallback {
 public:
  EndNowFallback(ConsoleEnding& ending, const ConsoleParse& parse, const std::string& host)
      : ending_(ending), tag_(parse.tag) {
    Set(parse.json, parse.command, host);
  }
  ~EndNowFallback() { Set(json_, command_, host_); }
  EndNowFallback(const EndNowFallback&) = delete;
  EndNowFallback& operator=(const EndNowFallback&) = delete;

 private:
  void Set(bool json, const std::string& command, const std::string& host) {
    json_ = json;
    command_ = command;
    host_ = host;
    ending_.SetEndNow([json, command, host, tag = tag_](int code, const std::string& message,
                                                        const std::string&) {
      return ConsoleFailure(json, code, message, command, host, tag);
    });
  }

  ConsoleEnding& ending_;
  std::string tag_;
  bool json_ = false;
  std::string command_;
  std::string host_;
};

int Main(ConsoleEnding& ending, int argc, wchar_t** argv) {
  RestrictLibrarySearch();
  SystemConsolePlatform platform;
  platform.Platform().stopRequested = [&ending] { return ending.StopRequested(); };
  const std::string host = platform.Platform().host;

  const std::vector<std::wstring> words(argv + 1, argv + argc);
  const ConsoleParse parse = ParseConsoleArgs(words);
  // Outlives everything below: an ending after them still prints the command's kind of answer.
  const EndNowFallback fallback(ending, parse, host);
  // The library and the trace outlive the guard, and the guard the handler that reports
  // through it.
  ZvntLibrary library;
  std::optional<ZvntTrace> trace;
  std::optional<ZvntCallGuard> guard;
  std::optional<LastChanceHandler> lastChance;
  lastChance.emplace(ConsoleLastChance(ending, nullptr));
  if (!parse.args) {
    return ending.Emit(ConsoleFailure(parse.json, exit_code::kUsage,
                                      parse.error + "; quorvelc --help lists the commands",
                                      parse.command, host, parse.tag));
  }
  const ConsoleArgs& args = *parse.args;
  // Bad usage, as any other: said before the library is looked for.
  if (const auto twice = FileNamedTwice(args, platform.Platform().sameFile)) {
    return ending.Emit(
        ConsoleFailure(args.json, exit_code::kUsage, *twice, parse.command, host, args.tag));
  }

  const bool needsBus = args.verb != ConsoleVerb::Help && args.verb != ConsoleVerb::Ports &&
                        args.verb != ConsoleVerb::Version;
  if (needsBus) {
    const ZvntLoadResult load = library.Load(ZvntLibraryFolders());
    if (load.status != ZvntLoadStatus::Loaded) {
      // The program's own English texts, as the window shows them in English.
      MainModule shared;
      LoadExtraTexts(shared.Extra, UiTextBase(kLangEnglish), LoadResourceText);
      const MessageBoxSpec box =
          LibraryFailureBox(shared, load, ProgramArchitecture(), ThisProcessSystemFolders(),
                            SystemErrorText(load.error));
      return ending.Emit(ConsoleFailure(args.json, exit_code::kLibrary, ToUtf8(box.text),
                                        parse.command, host, args.tag));
    }
    guard.emplace(library.Api());
    // Opened by the command once its arguments and files have been checked.
    platform.Platform().startTrace = [&args, &trace, &guard, &platform, path = load.path] {
      trace.emplace(OpenTraceFile(args.traceFile), SystemTraceClock());
      RemarkStart(*trace, path);
      guard->SetTrace(&*trace);
      platform.Platform().traceNotWritten = [&trace] { return trace->Failed(); };
    };
    lastChance.reset();
    lastChance.emplace(*guard, ConsoleLastChance(ending, &*guard));
  }

  ConsolePump pump;
  ConsoleCommand command(args, guard ? &guard->Api() : nullptr, pump, platform.Platform());
  ending.SetEndNow([&command](int code, const std::string& message, const std::string& outcome) {
    return command.EndNow(code, message, outcome);
  });
  try {
    return ending.Emit(command.Execute());
  } catch (const std::exception& e) {
    if (guard) {
      CloseWhatCanBeClosed(*guard);
    }
    return ending.Emit(
        command.EndNow(exit_code::kInternal, std::string("internal error: ") + e.what(),
                       "internal error"));
  }
}

}  // namespace
}  // namespace quorvel

int wmain(int argc, wchar_t** argv) {
  quorvel::ConsoleEnding ending;
  try {
    ending.Exit(quorvel::Main(ending, argc, argv));
  } catch (const std::exception& e) {
    ending.EndFromOutside(quorvel::exit_code::kInternal,
                          std::string("internal error: ") + e.what(), "internal error");
  } catch (...) {
    ending.EndFromOutside(quorvel::exit_code::kInternal, "internal error", "internal error");
  }
}
