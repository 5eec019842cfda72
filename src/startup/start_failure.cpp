#include "startup/start_failure.h"

#include <string>

namespace quorvel {

MessageBoxSpec LibraryFailureBox(const MainModule& shared, const ZvntLoadResult& load,
                                 ImageArchitecture program, const SystemFolders& folders,
                                 std::wstring_view systemMessage) {
  const std::wstring path = ShownPath(load.path, folders, program);
  switch (load.status) {
    case ZvntLoadStatus::LibraryMissing: {
      std::wstring places;
      for (const std::wstring& tried : load.tried) {
        places += places.empty() ? L"  " : L"\n  ";
        places += ShownPath(tried, folders, program);
      }
      return ExtraNotice(shared, ExtraText::LibraryMissing, {places});
    }
    case ZvntLoadStatus::ExportMissing: {
      const std::wstring exportName(load.missingExport.begin(), load.missingExport.end());
      return ExtraNotice(shared, ExtraText::ExportMissing, {path, exportName});
    }
    case ZvntLoadStatus::WrongArchitecture:
      if (load.libraryArchitecture == ImageArchitecture::X64 && program == ImageArchitecture::X86) {
        return ExtraNotice(shared, ExtraText::Library64ForProgram32, {path});
      }
      if (load.libraryArchitecture == ImageArchitecture::X86 && program == ImageArchitecture::X64) {
        return ExtraNotice(shared, ExtraText::Library32ForProgram64, {path});
      }
      break;  // another pairing (an ARM64 library): the system's own words say enough
    case ZvntLoadStatus::LoadFailed:
    case ZvntLoadStatus::Loaded:
      break;
  }
  return ExtraNotice(shared, ExtraText::LibraryLoadFailed,
                     {path, std::to_wstring(load.error), systemMessage});
}

}  // namespace quorvel
