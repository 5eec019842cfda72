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

// A copy of the bus library, and of the helper library a bus library may need, planted in the
// current folder or on PATH: the program never takes either. The bus library is only loaded by
// its full path; its helper is looked for beside it and in the system folder, so a search that
// reached the planted helper would load the library that needs it.
TEST(BusLibrary, CopiesInTheCurrentFolderOrOnPathAreNeverLoaded) {
  test::TempFolder planted;
  planted.CopyFromBuild(L"ZVNTCOM.DLL");
  planted.CopyFromBuild(L"with_helper\\ZVNTHELP.DLL", L"ZVNTHELP.DLL");
  test::TempFolder empty;
  // The library that needs the helper, alone in its folder.
  test::TempFolder libraryFolder;
  libraryFolder.CopyFromBuild(L"with_helper\\ZVNTCOM.DLL", L"ZVNTCOM.DLL");

  struct Place {
    const char* name;
    std::wstring currentFolder;
    std::wstring pathFront;
  };
  const Place places[] = {{"current folder", planted.Path(), L""}, {"PATH", L"", planted.Path()}};
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const test::CurrentFolderAndPath unsafe(place.currentFolder, place.pathFront);
    ZvntLibrary missing;
    EXPECT_EQ(missing.Load(empty.Path()).status, ZvntLoadStatus::LibraryMissing);
    EXPECT_EQ(test::LoadedModulePath(L"ZVNTCOM.DLL"), L"");

    ZvntLibrary needsHelper;
    EXPECT_EQ(needsHelper.Load(libraryFolder.Path()).status, ZvntLoadStatus::LoadFailed);
    EXPECT_EQ(test::LoadedModulePath(L"ZVNTHELP.DLL"), L"");
  }

  // With its helper beside it, the same library loads: the failures above were the helper's.
  libraryFolder.CopyFromBuild(L"with_helper\\ZVNTHELP.DLL", L"ZVNTHELP.DLL");
  ZvntLibrary withHelper;
  EXPECT_EQ(withHelper.Load(libraryFolder.Path()).status, ZvntLoadStatus::Loaded);
}

}  // namespace
}  // namespace quorvel
