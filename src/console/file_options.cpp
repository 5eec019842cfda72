#include "console/file_options.h"

#include <array>

#include "console/json_text.h"

namespace quorvel {

std::optional<std::string> FileNamedTwice(const ConsoleArgs& args, const SameFileTest& sameFile) {
  struct Named {
    const char* option;
    const std::wstring& name;
  };
  const std::array<Named, 3> files = {{
      {"--file", args.file},
      {"--log", args.logFile},
      {"--trace", args.traceFile},
  }};
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      const Named& a = files[i];
      const Named& b = files[j];
      if (a.name.empty() || b.name.empty() || !(a.name == b.name || sameFile(a.name, b.name))) {
        continue;
      }
      const std::string what = a.name == b.name
                                   ? ToUtf8(a.name)
                                   : ToUtf8(a.name) + " and " + ToUtf8(b.name) + " are one file";
      return std::string(a.option) + " and " + b.option + " name the same file (" + what +
             "): each needs a file of its own";
    }
  }
  return std::nullopt;
}

}  // namespace quorvel
