// Serial ports the PC has above COM9, as a USB adapter gets them: the set-up window offers them
// after the nine, with their devices' names, and quorvelc lists and scans them. These tests
// change what the shared Wine prefix reports, so they run alone.
#include <gtest/gtest.h>

#include "console_run.h"
#include "present_port.h"
#include "program_folder.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

using namespace control_id;

class PresentPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com3_.Ready());
    ASSERT_TRUE(com12_.Ready());
  }

  test::PresentPort com3_{3, L"USB Serial Port (COM3)"};
  test::PresentPort com12_{12, L"USB-RS485 Adapter (COM12)"};
};

TEST_F(PresentPorts, TheSetUpWindowOffersCom12AfterTheNineAndSearchesIt) {
  test::ProgramFolder program("setup 2 passes\naxis COM12 5\n");
  auto run = program.Start();
  HWND comSet = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet, nullptr);
  HWND list = test::Control(comSet, kCmbPort);
  EXPECT_EQ(test::ComboEntries(list), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6",
                                                                 L"7", L"8", L"9", L"12"}));
  EXPECT_EQ(test::ComboSelection(list), 0);
  EXPECT_EQ(test::Text(list), L"1");

  HWND axisWindow = test::Search(*run, 9);
  ASSERT_NE(axisWindow, nullptr);
  EXPECT_EQ(test::Text(test::Control(axisWindow, kComboCAxis)), L"5");
  const std::vector<std::string> lines = program.LogLines();
  const auto init = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("_init_zvnt_config@24 ", 0) == 0;
  });
  ASSERT_NE(init, lines.end());
  EXPECT_EQ(init->rfind("_init_zvnt_config@24 \"COM12\" ", 0), 0u) << *init;
  test::Click(test::Control(axisWindow, kCmdExit));
  EXPECT_EQ(run->WaitForExit(), 0u);
}

TEST_F(PresentPorts, TheConsoleListsCom12WithItsNameAndScansIt) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvelc.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 2 passes\naxis COM12 5\naxis COM12 B\n");
  test::ConsoleRunner console(folder);

  const test::ConsoleRun ports = console.Run(L"ports --json");
  ASSERT_EQ(ports.exitCode, 0u) << ports.out << ports.err;
  EXPECT_NE(ports.out.find(R"({"port":"COM3","name":"USB Serial Port"})"), std::string::npos)
      << ports.out;
  EXPECT_NE(ports.out.find(R"({"port":"COM12","name":"USB-RS485 Adapter"})"), std::string::npos)
      << ports.out;

  const test::ConsoleRun scan = console.Run(L"scan --port COM12 --json");
  ASSERT_EQ(scan.exitCode, 0u) << scan.out << scan.err;
  EXPECT_NE(scan.out.find(R"("axes":["5","B"])"), std::string::npos) << scan.out;
}

}  // namespace
}  // namespace quorvel
