#include "console/exit_codes.h"

namespace quorvel {

std::string ExitCodeHelp() {
  std::string text;
  for (const ExitCodeRow& row : kExitCodes) {
    const std::string code = std::to_string(row.code);
    text += std::string(code.size() < 2 ? "   " : "  ") + code + "  " + row.meaning + "\n";
  }
  return text;
}

}  // namespace quorvel
