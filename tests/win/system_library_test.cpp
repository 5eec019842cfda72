// System functions bound late from a table: each by its own name from its library in the system
// folder, a missing one null without taking the others with it.
#include <gtest/gtest.h>

#include <string>

#include "platform/system_library_win32.h"

namespace quorvel {
namespace {

// Present on every Windows the program supports, and under Wine.
#define PRESENT_FUNCTIONS(X)                                \
  X(L"kernel32.dll", GetCurrentProcessId, DWORD(WINAPI*)()) \
  X(L"version.dll", GetFileVersionInfoSizeW, DWORD(WINAPI*)(const wchar_t* file, DWORD* handle))

struct PresentApi {
  QUORVEL_SYSTEM_FUNCTIONS(PRESENT_FUNCTIONS)
};

#define PARTLY_MISSING_FUNCTIONS(X)                           \
  X(L"kernel32.dll", GetCurrentThreadId, DWORD(WINAPI*)())    \
  X(L"kernel32.dll", QuorvelNoSuchFunction, DWORD(WINAPI*)()) \
  X(L"quorvel-no-such-library.dll", QuorvelNoSuchLibrary, DWORD(WINAPI*)())

struct PartlyMissingApi {
  QUORVEL_SYSTEM_FUNCTIONS(PARTLY_MISSING_FUNCTIONS)
};

// A library of the system that a test program has no reason to load.
// Never called: the signature does not matter.
#define NOT_LOADED_FUNCTIONS(X) X(L"msi.dll", MsiGetComponentPathW, UINT(WINAPI*)())

struct NotLoadedApi {
  QUORVEL_SYSTEM_FUNCTIONS(NOT_LOADED_FUNCTIONS)
};

std::wstring Lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring FolderOf(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  const std::wstring file(path, length);
  return Lower(file.substr(0, file.find_last_of(L'\\')));
}

TEST(SystemLibrary, EveryFunctionIsBoundFromItsLibraryInTheSystemFolder) {
  PresentApi api;
  ASSERT_TRUE(BindFromSystemFolder(api));
  ASSERT_NE(api.GetCurrentProcessId, nullptr);
  EXPECT_EQ(api.GetCurrentProcessId(), ::GetCurrentProcessId());
  EXPECT_NE(api.GetFileVersionInfoSizeW, nullptr);

  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(FolderOf(GetModuleHandleW(L"version.dll")), Lower(std::wstring(system, length)));
}

TEST(SystemLibrary, AMissingFunctionOrLibraryIsNullAndTheOthersAreStillBound) {
  PartlyMissingApi api;
  EXPECT_FALSE(BindFromSystemFolder(api));
  EXPECT_NE(api.GetCurrentThreadId, nullptr);
  EXPECT_EQ(api.QuorvelNoSuchFunction, nullptr);
  EXPECT_EQ(api.QuorvelNoSuchLibrary, nullptr);
}

TEST(SystemLibrary, BindingFromLoadedLibrariesLoadsNone) {
  ASSERT_EQ(GetModuleHandleW(L"msi.dll"), nullptr);
  NotLoadedApi api;
  EXPECT_FALSE(BindFromLoaded(api));
  EXPECT_EQ(api.MsiGetComponentPathW, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"msi.dll"), nullptr);

  // The kernel is loaded in every process.
  PartlyMissingApi loaded;
  EXPECT_FALSE(BindFromLoaded(loaded));
  EXPECT_NE(loaded.GetCurrentThreadId, nullptr);
}

TEST(SystemLibrary, AWholeTableIsBoundOnceOrNotAtAll) {
  const PresentApi* present = BoundWholeFromSystemFolder<PresentApi>();
  ASSERT_NE(present, nullptr);
  EXPECT_EQ(BoundWholeFromSystemFolder<PresentApi>(), present);
  EXPECT_EQ(BoundWholeFromSystemFolder<PartlyMissingApi>(), nullptr);
}

}  // namespace
}  // namespace quorvel
