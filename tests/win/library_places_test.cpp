// Where the program finds the bus library, what it says when the library it finds is unusable,
// and the same rules on the oldest Windows it supports (newer functions absent).
#include <gtest/gtest.h>

#include <memory>

#include "bus/zvnt_library.h"
#include "platform/late_bound_win32.h"
#include "program_folder.h"
#include "windows/control_ids.h"
#include "windows/win32_ui.h"

namespace quorvel {
namespace {

using test::TempFolder;

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
  return Lower(text).find(Lower(part)) != std::wstring::npos;
}

std::wstring SystemDirectory() {
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  return std::wstring(path, length);
}

// The system folder as a technician opens it in Explorer: for a 32-bit program on 64-bit
// Windows, the WOW64 folder its openings of the system folder are redirected to.
std::wstring ShownSystemDirectory() {
  BOOL wow64 = FALSE;
  if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64) {
    wchar_t path[MAX_PATH] = {};
    const UINT length = GetSystemWow64DirectoryW(path, MAX_PATH);
    return std::wstring(path, length);
  }
  return SystemDirectory();
}

bool ForeignLibraryBuilt() {
  return test::FileExists(test::BuildBinDirectory() + L"\\foreign\\ZVNTCOM.DLL");
}

// A copy of the stand-in in the system folder, as a maker's installer leaves its library;
// removed again with what the stand-in writes beside itself.
class SystemFolderLibrary {
 public:
  SystemFolderLibrary() {
    copied_ = CopyFileW((test::BuildBinDirectory() + L"\\ZVNTCOM.DLL").c_str(),
                        File(L"ZVNTCOM.DLL").c_str(), TRUE) != FALSE;
  }
  ~SystemFolderLibrary() {
    if (copied_) {
      for (const wchar_t* name : {L"ZVNTCOM.DLL", L"zvntsim.state", L"zvntsim.cfg"}) {
        DeleteFileW(File(name).c_str());
      }
    }
  }
  SystemFolderLibrary(const SystemFolderLibrary&) = delete;
  SystemFolderLibrary& operator=(const SystemFolderLibrary&) = delete;
  bool Copied() const { return copied_; }

 private:
  static std::wstring File(const wchar_t* name) { return SystemDirectory() + L"\\" + name; }
  bool copied_ = false;
};

// As on a system whose newer functions are `api`'s, for the length of a test.
class PretendSystem {
 public:
  explicit PretendSystem(const LateBoundApi& api) : before_(&LateBound()) {
    PretendLateBoundForTesting(&api);
  }
  ~PretendSystem() { PretendLateBoundForTesting(before_); }
  PretendSystem(const PretendSystem&) = delete;
  PretendSystem& operator=(const PretendSystem&) = delete;

 private:
  const LateBoundApi* before_;
};

// A Windows 7 SP1 without updates: none of the newer functions.
const LateBoundApi kOldestWindows{};

// As on the oldest Windows, for the length of a test.
class OldestWindows : public PretendSystem {
 public:
  OldestWindows() : PretendSystem(kOldestWindows) {}
};

bool SamePath(const std::wstring& a, const std::wstring& b) { return Lower(a) == Lower(b); }

TEST(LibraryPlaces, TheFirstFolderHoldingTheLibraryIsTakenAndLaterOnesAreNotTried) {
  TempFolder empty;
  TempFolder first;
  first.CopyFromBuild(L"ZVNTCOM.DLL");
  TempFolder second;
  second.CopyFromBuild(L"partial\\ZVNTCOM.DLL", L"ZVNTCOM.DLL");

  ZvntLibrary library;
  const ZvntLoadResult result = library.Load({empty.Path(), first.Path(), second.Path()});
  ASSERT_EQ(result.status, ZvntLoadStatus::Loaded);
  EXPECT_EQ(result.path, first.File(L"ZVNTCOM.DLL"));
  EXPECT_EQ(result.tried,
            (std::vector<std::wstring>{empty.File(L"ZVNTCOM.DLL"), first.File(L"ZVNTCOM.DLL")}));
  EXPECT_NE(library.Api().get_axes, nullptr);
}

TEST(LibraryPlaces, AFolderNamedLikeTheLibraryIsPassedOver) {
  TempFolder decoy;
  CreateDirectoryW(decoy.File(L"ZVNTCOM.DLL").c_str(), nullptr);
  TempFolder real;
  real.CopyFromBuild(L"ZVNTCOM.DLL");
  ZvntLibrary library;
  EXPECT_EQ(library.Load({decoy.Path(), real.Path()}).status, ZvntLoadStatus::Loaded);
  RemoveDirectoryW(decoy.File(L"ZVNTCOM.DLL").c_str());
}

TEST(LibraryPlaces, ALibraryOfTheOtherArchitectureIsReportedAsSuchNotPassedOver) {
  if (!ForeignLibraryBuilt()) {
    GTEST_SKIP() << "no compiler for the other architecture in this build";
  }
  TempFolder foreign;
  foreign.CopyFromBuild(L"foreign\\ZVNTCOM.DLL", L"ZVNTCOM.DLL");
  TempFolder real;
  real.CopyFromBuild(L"ZVNTCOM.DLL");

  ZvntLibrary library;
  const ZvntLoadResult result = library.Load({foreign.Path(), real.Path()});
  EXPECT_EQ(result.status, ZvntLoadStatus::WrongArchitecture);
  EXPECT_EQ(result.libraryArchitecture, ProgramArchitecture() == ImageArchitecture::X64
                                            ? ImageArchitecture::X86
                                            : ImageArchitecture::X64);
  EXPECT_EQ(result.path, foreign.File(L"ZVNTCOM.DLL"));
  EXPECT_EQ(result.tried.size(), 1u);
  EXPECT_EQ(library.Api().get_axes, nullptr);
}

// Without the safe-search flags the program cannot keep a library's own libraries out of the
// current folder and PATH, but it has them looked for in the library's folder first: copies of
// the bus library and of its helper planted in both are not what it takes.
TEST(LibraryPlaces, OnTheOldestWindowsOnlyTheGivenFoldersAreSearched) {
  OldestWindows oldest;
  EXPECT_FALSE(SafeLibrarySearchAvailable());
  TempFolder planted;
  planted.CopyFromBuild(L"ZVNTCOM.DLL");
  planted.CopyFromBuild(L"with_helper\\ZVNTHELP.DLL", L"ZVNTHELP.DLL");
  TempFolder empty;
  TempFolder given;
  given.CopyFromBuild(L"with_helper\\ZVNTCOM.DLL", L"ZVNTCOM.DLL");
  given.CopyFromBuild(L"with_helper\\ZVNTHELP.DLL", L"ZVNTHELP.DLL");
  const test::CurrentFolderAndPath unsafe(planted.Path(), planted.Path());

  ZvntLibrary missing;
  EXPECT_EQ(missing.Load(empty.Path()).status, ZvntLoadStatus::LibraryMissing);
  EXPECT_EQ(test::LoadedModulePath(L"ZVNTCOM.DLL"), L"");

  ZvntLibrary present;
  const ZvntLoadResult result = present.Load(given.Path());
  EXPECT_EQ(result.status, ZvntLoadStatus::Loaded);
  EXPECT_TRUE(SamePath(test::LoadedModulePath(L"ZVNTHELP.DLL"), given.File(L"ZVNTHELP.DLL")))
      << test::LoadedModulePath(L"ZVNTHELP.DLL");
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  return dpi;
}

// A newer system's per-window functions as they would answer on a second screen at twice the
// system DPI, with a frame a pixel wider on each side than the system's: under Wine the real
// ones answer exactly as the older functions do, so only these show which of them was asked.
UINT WINAPI DoubleDpiForWindow(HWND) { return 2 * SystemDpi(); }
BOOL WINAPI WiderFrameForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT) {
  if (!AdjustWindowRectEx(rect, style, menu, exStyle)) {
    return FALSE;
  }
  InflateRect(rect, 1, 1);
  return TRUE;
}

TEST(LibraryPlaces, OnTheOldestWindowsSizesComeFromTheSystemDpi) {
  const UINT systemDpi = SystemDpi();
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT expected{0, 0, TwipsToPixels(5535, systemDpi), TwipsToPixels(3375, systemDpi)};
  AdjustWindowRectEx(&expected, kStyle, FALSE, 0);
  HWND window =
      CreateWindowExW(0, L"STATIC", L"", kStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  LateBoundApi newer;
  newer.GetDpiForWindow = DoubleDpiForWindow;
  newer.AdjustWindowRectExForDpi = WiderFrameForDpi;
  const PretendSystem newerWindows(newer);
  // Where the newer functions are, they decide.
  EXPECT_EQ(DpiOf(window), 2 * systemDpi);
  EXPECT_EQ(WindowSizeForClient(5535, 3375, kStyle, 0, systemDpi, systemDpi).cx,
            expected.right - expected.left + 2);
  {
    OldestWindows oldest;
    EXPECT_EQ(DpiOf(window), systemDpi);
    const SIZE size = WindowSizeForClient(5535, 3375, kStyle, 0, systemDpi, systemDpi);
    EXPECT_EQ(size.cx, expected.right - expected.left);
    EXPECT_EQ(size.cy, expected.bottom - expected.top);
  }
  DestroyWindow(window);
}

class ProgramLibraryTest : public ::testing::Test {
 protected:
  // The first box of a program started from `folder_`, closed; the program's exit code after.
  test::MessageBoxContent FirstBox(DWORD& exitCode) {
    test::ProgramRun run(folder_.File(L"quorvel.exe"), L"", folder_.Path());
    EXPECT_TRUE(run.Started());
    const test::MessageBoxContent content = test::CloseMessageBox(run);
    exitCode = run.WaitForExit();
    return content;
  }

  TempFolder folder_;
};

// One test, not two: while the system folder holds a copy, no other test may expect none.
TEST_F(ProgramLibraryTest, NamesEveryPlaceLookedInThenFindsTheCopyInTheSystemFolder) {
  folder_.CopyFromBuild(L"quorvel.exe");
  DWORD exitCode = 0;
  const test::MessageBoxContent box = FirstBox(exitCode);
  EXPECT_TRUE(Contains(box.text, L"ZVNTCOM.DLL was not found")) << box.text;
  EXPECT_TRUE(Contains(box.text, folder_.File(L"ZVNTCOM.DLL"))) << box.text;
  EXPECT_TRUE(Contains(box.text, ShownSystemDirectory() + L"\\ZVNTCOM.DLL")) << box.text;
  if (ShownSystemDirectory() != SystemDirectory()) {
    EXPECT_FALSE(Contains(box.text, SystemDirectory() + L"\\ZVNTCOM.DLL")) << box.text;
  }
  EXPECT_EQ(box.caption, L"Quorvel");
  EXPECT_EQ(exitCode, 2u);

  SystemFolderLibrary installed;
  ASSERT_TRUE(installed.Copied()) << "a ZVNTCOM.DLL is already in " << SystemDirectory();
  {
    test::ProgramRun run(folder_.File(L"quorvel.exe"), L"", folder_.Path());
    HWND comSet = run.WaitForWindow(control_id::kComSetClass);
    ASSERT_NE(comSet, nullptr);
    test::Click(test::Control(comSet, control_id::kCmdOK));
    EXPECT_NE(run.WaitForWindow(control_id::kQuorvel1Class, 4 * test::kUiTimeoutMs), nullptr)
        << "the search through the system folder's library did not reach the axis window";
  }
}

TEST_F(ProgramLibraryTest, ALibraryOfTheOtherArchitectureNamesTheBuildToUse) {
  if (!ForeignLibraryBuilt()) {
    GTEST_SKIP() << "no compiler for the other architecture in this build";
  }
  folder_.CopyFromBuild(L"quorvel.exe");
  folder_.CopyFromBuild(L"foreign\\ZVNTCOM.DLL", L"ZVNTCOM.DLL");
  DWORD exitCode = 0;
  const test::MessageBoxContent box = FirstBox(exitCode);
  const std::wstring expected =
      ProgramArchitecture() == ImageArchitecture::X64
          ? L"is built for 32-bit (x86) Windows, but this Quorvel is the 64-bit (x64) build.\n"
            L"Use the 32-bit build of Quorvel with this library"
          : L"is built for 64-bit (x64) Windows, but this Quorvel is the 32-bit (x86) build.\n"
            L"Use the 64-bit build of Quorvel with this library";
  EXPECT_TRUE(Contains(box.text, folder_.File(L"ZVNTCOM.DLL"))) << box.text;
  EXPECT_TRUE(Contains(box.text, expected)) << box.text;
  EXPECT_EQ(exitCode, 2u);
}

}  // namespace
}  // namespace quorvel
