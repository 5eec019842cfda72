#include <gtest/gtest.h>

#include <vector>

#include "bus/image_architecture.h"
#include "common/case_name.h"
#include "startup/start_failure.h"
#include "unit/fakes/english_module.h"

namespace quorvel {
namespace {

// The smallest file start the reader accepts: "MZ", the offset of the PE header at 0x3C,
// "PE\0\0" there and the machine field after it.
std::vector<unsigned char> ImageStart(uint16_t machine, uint32_t peOffset = 0x80,
                                      size_t size = 0x100) {
  std::vector<unsigned char> bytes(size, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  for (size_t i = 0; i < 4; ++i) {
    bytes[0x3C + i] = static_cast<unsigned char>(peOffset >> (8 * i));
  }
  // As much of the signature and machine as fits: a cut-off header must not be read past.
  const unsigned char header[6] = {'P',
                                   'E',
                                   0,
                                   0,
                                   static_cast<unsigned char>(machine & 0xFF),
                                   static_cast<unsigned char>(machine >> 8)};
  for (size_t i = 0; i < 6 && peOffset < size && i < size - peOffset; ++i) {
    bytes[peOffset + i] = header[i];
  }
  return bytes;
}

struct ImageCase {
  const char* name;
  std::vector<unsigned char> bytes;
  ImageArchitecture expected;
};

class ImageArchitectureTest : public ::testing::TestWithParam<ImageCase> {};
using test::PrintTo;

TEST_P(ImageArchitectureTest, ReadsTheMachineOfTheHeaders) {
  EXPECT_EQ(ImageArchitectureOf(GetParam().bytes), GetParam().expected);
}

std::vector<unsigned char> WithByte(std::vector<unsigned char> bytes, size_t at,
                                    unsigned char value) {
  bytes[at] = value;
  return bytes;
}

std::vector<unsigned char> Truncated(std::vector<unsigned char> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageArchitectureTest,
    ::testing::Values(
        ImageCase{"X86", ImageStart(0x014C), ImageArchitecture::X86},
        ImageCase{"X64", ImageStart(0x8664), ImageArchitecture::X64},
        ImageCase{"Arm64", ImageStart(0xAA64), ImageArchitecture::Arm64},
        ImageCase{"OtherMachine", ImageStart(0x01C4), ImageArchitecture::Unknown},
        ImageCase{"Empty", {}, ImageArchitecture::Unknown},
        ImageCase{"NotMZ", WithByte(ImageStart(0x014C), 0, 'X'), ImageArchitecture::Unknown},
        ImageCase{"NoPESignature", WithByte(ImageStart(0x014C), 0x81, 'X'),
                  ImageArchitecture::Unknown},
        // The header offset points past what was read, or so close to the end that the
        // machine field would be cut: nothing is read out of bounds.
        ImageCase{"OffsetPastEnd", ImageStart(0x014C, 0xFFFFFFF0), ImageArchitecture::Unknown},
        ImageCase{"MachineCutOff", ImageStart(0x014C, 0xFC), ImageArchitecture::Unknown},
        ImageCase{"HeaderAtLastByte", ImageStart(0x8664, 0xFA), ImageArchitecture::X64},
        ImageCase{"TruncatedDosHeader", Truncated(ImageStart(0x014C), 0x3E),
                  ImageArchitecture::Unknown}),
    test::CaseName());

enum class FoundIn { ProgramFolder, SystemFolder };

ZvntLoadResult Result(ZvntLoadStatus status, ImageArchitecture library = ImageArchitecture::Unknown,
                      FoundIn where = FoundIn::ProgramFolder) {
  ZvntLoadResult result;
  result.status = status;
  result.tried = {L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL", L"C:\\Windows\\system32\\ZVNTCOM.DLL"};
  if (status != ZvntLoadStatus::LibraryMissing && where == FoundIn::ProgramFolder) {
    result.tried.pop_back();
  }
  result.path = result.tried.back();
  result.libraryArchitecture = library;
  result.missingExport = status == ZvntLoadStatus::ExportMissing ? "_get_axes@4" : "";
  result.error = status == ZvntLoadStatus::LoadFailed ? 126 : 193;
  return result;
}

// What GetSystemDirectoryW and GetSystemWow64DirectoryW give on each kind of Windows.
const SystemFolders kWindows32{L"C:\\Windows\\system32", L""};
const SystemFolders kWindows64{L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"};

struct FailureCase {
  const char* name;
  ZvntLoadResult load;
  ImageArchitecture program;
  SystemFolders folders;
  std::wstring expectedText;
};

class LibraryFailureBoxTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LibraryFailureBoxTest, SaysWhatIsWrongUnderTheProgramsTitle) {
  const MainModule shared = test::EnglishModule();
  const MessageBoxSpec box = LibraryFailureBox(shared, GetParam().load, GetParam().program,
                                               GetParam().folders, L"Bad image.");
  EXPECT_EQ(box.text, GetParam().expectedText);
  EXPECT_EQ(box.caption, L"Quorvel");
  EXPECT_EQ(box.style, kMessageBoxStyle);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryFailureBoxTest,
    ::testing::Values(
        FailureCase{"MissingNamesEveryPlaceTried", Result(ZvntLoadStatus::LibraryMissing),
                    ImageArchitecture::X86, kWindows32,
                    L"Cannot find   C:\\Tools\\Quorvel\\ZVNTCOM.DLL\n"
                    L"  C:\\Windows\\system32\\ZVNTCOM.DLL."},
        // Where the technician must copy the maker's 32-bit library, as Explorer shows it.
        FailureCase{"MissingOnSixtyFourBitWindowsNamesTheWow64Folder",
                    Result(ZvntLoadStatus::LibraryMissing), ImageArchitecture::X86, kWindows64,
                    L"Cannot find   C:\\Tools\\Quorvel\\ZVNTCOM.DLL\n"
                    L"  C:\\Windows\\SysWOW64\\ZVNTCOM.DLL."},
        FailureCase{"MissingFromTheSixtyFourBitBuildNamesSystem32",
                    Result(ZvntLoadStatus::LibraryMissing), ImageArchitecture::X64, kWindows64,
                    L"Cannot find   C:\\Tools\\Quorvel\\ZVNTCOM.DLL\n"
                    L"  C:\\Windows\\system32\\ZVNTCOM.DLL."},
        FailureCase{"ExportMissing", Result(ZvntLoadStatus::ExportMissing), ImageArchitecture::X86,
                    kWindows64, L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL has no _get_axes@4."},
        FailureCase{"ExportMissingFromTheCopyInTheWow64Folder",
                    Result(ZvntLoadStatus::ExportMissing, ImageArchitecture::Unknown,
                           FoundIn::SystemFolder),
                    ImageArchitecture::X86, kWindows64,
                    L"C:\\Windows\\SysWOW64\\ZVNTCOM.DLL has no _get_axes@4."},
        FailureCase{"SixtyFourBitLibraryBesideThirtyTwoBitProgram",
                    Result(ZvntLoadStatus::WrongArchitecture, ImageArchitecture::X64),
                    ImageArchitecture::X86, kWindows64,
                    L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL is 64-bit."},
        FailureCase{"SixtyFourBitLibraryInTheWow64Folder",
                    Result(ZvntLoadStatus::WrongArchitecture, ImageArchitecture::X64,
                           FoundIn::SystemFolder),
                    ImageArchitecture::X86, kWindows64,
                    L"C:\\Windows\\SysWOW64\\ZVNTCOM.DLL is 64-bit."},
        FailureCase{"ThirtyTwoBitLibraryBesideSixtyFourBitProgram",
                    Result(ZvntLoadStatus::WrongArchitecture, ImageArchitecture::X86),
                    ImageArchitecture::X64, kWindows64,
                    L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL is 32-bit."},
        FailureCase{"Arm64LibraryFallsBackToTheSystemsWords",
                    Result(ZvntLoadStatus::WrongArchitecture, ImageArchitecture::Arm64),
                    ImageArchitecture::X64, kWindows64,
                    L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL failed: 193 Bad image.."},
        FailureCase{"OtherLoadFailureGivesTheSystemsCode", Result(ZvntLoadStatus::LoadFailed),
                    ImageArchitecture::X86, kWindows32,
                    L"C:\\Tools\\Quorvel\\ZVNTCOM.DLL failed: 126 Bad image.."},
        FailureCase{
            "LoadFailureOfTheCopyInTheWow64Folder",
            Result(ZvntLoadStatus::LoadFailed, ImageArchitecture::Unknown, FoundIn::SystemFolder),
            ImageArchitecture::X86, kWindows64,
            L"C:\\Windows\\SysWOW64\\ZVNTCOM.DLL failed: 126 Bad image.."}),
    test::CaseName());

}  // namespace
}  // namespace quorvel
