// The program's own binding against the stand-in library.
#include <gtest/gtest.h>

#include "bus/zvnt_library.h"
#include "test_support.h"

namespace quorvel {
namespace {

bool AllBound(const ZvntApi& api) {
  bool all = true;
#define QUORVEL_CHECK_BOUND(field, exportName, type) all = all && api.field != nullptr;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_CHECK_BOUND)
#undef QUORVEL_CHECK_BOUND
  return all;
}

bool NoneBound(const ZvntApi& api) {
  bool none = true;
#define QUORVEL_CHECK_UNBOUND(field, exportName, type) none = none && api.field == nullptr;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_CHECK_UNBOUND)
#undef QUORVEL_CHECK_UNBOUND
  return none;
}

TEST(BusLibrary, BindsEveryExportOfTheLibraryBesideTheProgram) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  ZvntLibrary library;
  const ZvntLoadResult result = library.Load(folder.Path());
  ASSERT_EQ(result.status, ZvntLoadStatus::Loaded);
  EXPECT_TRUE(AllBound(library.Api()));
  // A call through the table reaches the library: the default bus on COM1 answers.
  library.Api().reopen_zvnt();
  std::array<int32_t, 17> table{};
  table.fill(-1);
  table[16] = 0;
  EXPECT_TRUE(test::WaitFor([&] {
    return library.Api().init_zvnt_config("COM1", 20, 3, 0, 0, table.data()) == kZvntOk;
  }));
  EXPECT_EQ(library.Api().get_zvnt_state(), kZvntStateConnected);
  library.Api().close_zvnt_brk();
}

TEST(BusLibrary, MissingLibraryIsReportedWithItsPath) {
  test::TempFolder folder;
  ZvntLibrary library;
  const ZvntLoadResult result = library.Load(folder.Path());
  EXPECT_EQ(result.status, ZvntLoadStatus::LibraryMissing);
  EXPECT_EQ(result.path, folder.Path() + L"\\ZVNTCOM.DLL");
  EXPECT_TRUE(NoneBound(library.Api()));
}

TEST(BusLibrary, MissingExportIsNamedAndNothingStaysBound) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"partial\\ZVNTCOM.DLL", L"ZVNTCOM.DLL");
  ZvntLibrary library;
  const ZvntLoadResult result = library.Load(folder.Path());
  EXPECT_EQ(result.status, ZvntLoadStatus::ExportMissing);
  EXPECT_EQ(result.missingExport, "_get_axes@4");
  EXPECT_TRUE(NoneBound(library.Api()));
}

TEST(BusLibrary, CopiesInTheCurrentFolderOrOnPathAreNeverLoaded) {
  test::TempFolder planted;
  planted.CopyFromBuild(L"ZVNTCOM.DLL");
  test::TempFolder empty;
  wchar_t previousDirectory[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previousDirectory);
  std::wstring previousPath(32767, L'\0');
  previousPath.resize(GetEnvironmentVariableW(L"PATH", previousPath.data(), 32767));
  SetCurrentDirectoryW(planted.Path().c_str());
  SetEnvironmentVariableW(L"PATH", (planted.Path() + L";" + previousPath).c_str());

  ZvntLibrary library;
  const ZvntLoadResult result = library.Load(empty.Path());
  SetCurrentDirectoryW(previousDirectory);
  SetEnvironmentVariableW(L"PATH", previousPath.c_str());
  EXPECT_EQ(result.status, ZvntLoadStatus::LibraryMissing);
  EXPECT_EQ(GetModuleHandleW(L"ZVNTCOM.DLL"), nullptr);
}

}  // namespace
}  // namespace quorvel
