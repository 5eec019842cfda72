// Every message box of the tool: defined once as data, shown through one replaceable service.
#pragma once

#include <string>
#include <string_view>

#include "startup/main_module.h"

namespace quorvel {

// Exclamation icon with a single OK button.
inline constexpr unsigned kMessageBoxStyle = 48;

struct MessageBoxSpec {
  std::wstring text;
  std::wstring caption;
  unsigned style = kMessageBoxStyle;
  bool operator==(const MessageBoxSpec&) const = default;
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Modal: returns when the user has closed the box.
  virtual void Show(const MessageBoxSpec& box) = 0;
};

MessageBoxSpec FailureBox(const MainModule& shared);
MessageBoxSpec FaultBox(const MainModule& shared, std::wstring_view code);
MessageBoxSpec SingleAxisNotice(const MainModule& shared);
// The tool's own notices (bad input, missing library), captioned with the program's title.
MessageBoxSpec ExtraNotice(const MainModule& shared, ExtraText which,
                           std::initializer_list<std::wstring_view> args);

// What the user typed, as a notice quotes it: at most kQuotedCharacters characters and then "…",
// and every character that would break, hide or turn the notice's own text shown as U+FFFD.
inline constexpr size_t kQuotedCharacters = 32;
std::wstring QuotedInput(std::wstring_view typed);

void ShowCommFault(MessageBoxService& boxes, const MainModule& shared, std::wstring_view code);

}  // namespace quorvel
