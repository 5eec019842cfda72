#include "bus/system_folders.h"

namespace quorvel {

std::wstring ShownSystemFolder(const SystemFolders& folders, ImageArchitecture program) {
  // A 32-bit program is told system32, but on 64-bit Windows the system redirects what it opens
  // there to the WOW64 folder, which Explorer shows as SysWOW64: the technician must put the
  // library there. A 64-bit program is not redirected, though the WOW64 folder exists for it too.
  // The WOW64 folder's existence is the test, not IsWow64Process, which answers no for an x86
  // program on Windows on Arm that is redirected all the same.
  const bool redirected = program == ImageArchitecture::X86 && !folders.wow64.empty();
  return redirected ? folders.wow64 : folders.system;
}

std::wstring ShownPath(std::wstring_view path, const SystemFolders& folders,
                       ImageArchitecture program) {
  const std::wstring_view system = folders.system;
  const bool inSystemFolder = !system.empty() && path.starts_with(system) &&
                              (path.size() == system.size() || path[system.size()] == L'\\');
  if (!inSystemFolder) {
    return std::wstring(path);
  }
  return ShownSystemFolder(folders, program) + std::wstring(path.substr(system.size()));
}

}  // namespace quorvel
