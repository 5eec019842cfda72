#include "bus/system_folders.h"

#include <gtest/gtest.h>

#include "common/case_name.h"

namespace quorvel {
namespace {

using test::PrintTo;

const SystemFolders kWindows64{L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"};
const SystemFolders kWindows32{L"C:\\Windows\\system32", L""};

struct FolderCase {
  const char* name;
  SystemFolders folders;
  ImageArchitecture program;
  std::wstring shown;
};

class ShownSystemFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ShownSystemFolderTest, IsTheFolderWhereTheProgramsOpeningsLand) {
  EXPECT_EQ(ShownSystemFolder(GetParam().folders, GetParam().program), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownSystemFolderTest,
    ::testing::Values(
        FolderCase{"ThirtyTwoBitProgramOnSixtyFourBitWindows", kWindows64, ImageArchitecture::X86,
                   L"C:\\Windows\\SysWOW64"},
        FolderCase{"ThirtyTwoBitProgramOnThirtyTwoBitWindows", kWindows32, ImageArchitecture::X86,
                   L"C:\\Windows\\system32"},
        // The WOW64 folder exists for a 64-bit program too, but it is not redirected there.
        FolderCase{"SixtyFourBitProgram", kWindows64, ImageArchitecture::X64,
                   L"C:\\Windows\\system32"}),
    test::CaseName());

struct PathCase {
  const char* name;
  SystemFolders folders;
  std::wstring path;
  std::wstring shown;
};

class ShownPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ShownPathTest, RenamesOnlyTheSystemFolderAtTheStart) {
  EXPECT_EQ(ShownPath(GetParam().path, GetParam().folders, ImageArchitecture::X86),
            GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownPathTest,
    ::testing::Values(
        PathCase{"FileInTheSystemFolder", kWindows64, L"C:\\Windows\\system32\\ZVNTCOM.DLL",
                 L"C:\\Windows\\SysWOW64\\ZVNTCOM.DLL"},
        PathCase{"TheSystemFolderItself", kWindows64, L"C:\\Windows\\system32",
                 L"C:\\Windows\\SysWOW64"},
        PathCase{"ProgramFolder", kWindows64, L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL",
                 L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL"},
        PathCase{"FolderWhoseNameOnlyBeginsLikeTheSystemFolder", kWindows64,
                 L"C:\\Windows\\system32x\\ZVNTCOM.DLL", L"C:\\Windows\\system32x\\ZVNTCOM.DLL"},
        // The system folder could not be read: no path is taken for one inside it.
        PathCase{"UnknownSystemFolder", SystemFolders{L"", L"C:\\Windows\\SysWOW64"},
                 L"\\\\server\\tools\\ZVNTCOM.DLL", L"\\\\server\\tools\\ZVNTCOM.DLL"}),
    test::CaseName());

}  // namespace
}  // namespace quorvel
