// Serial ports the PC has above COM9, as a USB adapter gets them: the set-up window offers them
// after the nine, with their devices' names, and quorvelc lists and scans them. These tests
// change what the shared Wine prefix reports, so they run alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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
  EXPECT_EQ(test::ComboEntries(list),
            (std::vector<std::wstring>{L"1", L"2", L"3\tUSB Serial Port", L"4", L"5", L"6", L"7",
                                       L"8", L"9", L"12\tUSB-RS485 Adapter"}));
  EXPECT_EQ(test::ComboSelection(list), 0);
  EXPECT_EQ(test::Text(list), L"1");

  HWND axisWindow = test::Search(*run, 9);
  ASSERT_NE(axisWindow, nullptr);
  EXPECT_EQ(test::Text(test::Control(axisWindow, kComboCAxis)), L"5");
  const std::vector<std::string> inits = program.Log().LinesStartingWith("_init_zvnt_config@24 ");
  ASSERT_FALSE(inits.empty());
  EXPECT_EQ(inits.front().rfind("_init_zvnt_config@24 \"COM12\" ", 0), 0u) << inits.front();
  test::Click(test::Control(axisWindow, kCmdExit));
  EXPECT_EQ(run->WaitForExit(), 0u);
}

TEST_F(PresentPorts, TheConsoleListsCom12WithItsNameAndScansIt) {
  const test::ProgramFolder program("setup 2 passes\naxis COM12 5\naxis COM12 B\n",
                                    {L"quorvelc.exe"});
  test::ConsoleRunner console(program.Folder());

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

// Device names as USB adapters give them on Japanese and Chinese Windows, and one with a
// character beyond the 16-bit range (a surrogate pair in UTF-16, four bytes in UTF-8).
struct NamedPort {
  int number;
  const wchar_t* friendlyName;  // as the driver gives it
  const wchar_t* name;          // as the lists show it
  const char* utf8;             // the same, as quorvelc writes it
};

constexpr NamedPort kNamedPorts[] = {
    {7, L"USB シリアル ポート (COM7)", L"USB シリアル ポート",
     "USB \xE3\x82\xB7\xE3\x83\xAA\xE3\x82\xA2\xE3\x83\xAB \xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88"},
    {200, L"USB 串行端口 (COM200)", L"USB 串行端口",
     "USB \xE4\xB8\xB2\xE8\xA1\x8C\xE7\xAB\xAF\xE5\x8F\xA3"},
    {255, L"𠮷野 RS-485 (COM255)", L"𠮷野 RS-485", "\xF0\xA0\xAE\xB7\xE9\x87\x8E RS-485"},
};

class PortsNamedInOtherScripts : public ::testing::Test {
 protected:
  PortsNamedInOtherScripts() {
    for (const NamedPort& port : kNamedPorts) {
      ports_.push_back(std::make_unique<test::PresentPort>(port.number, port.friendlyName));
    }
  }
  void SetUp() override {
    for (const auto& port : ports_) {
      ASSERT_TRUE(port->Ready());
    }
  }

  std::vector<std::unique_ptr<test::PresentPort>> ports_;
};

TEST_F(PortsNamedInOtherScripts, TheConsoleWritesTheirNamesAsUtf8IntoFiles) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvelc.exe");
  test::ConsoleRunner console(folder);

  const test::ConsoleRun json = console.Run(L"ports --json");
  ASSERT_EQ(json.exitCode, 0u) << json.out << json.err;
  const test::ConsoleRun text = console.Run(L"ports");
  ASSERT_EQ(text.exitCode, 0u) << text.out << text.err;
  const std::vector<std::string> lines = test::Lines(text.out);
  for (const NamedPort& port : kNamedPorts) {
    const std::string com = "COM" + std::to_string(port.number);
    const std::string object = R"({"port":")" + com + R"(","name":")" + port.utf8 + R"("})";
    EXPECT_NE(json.out.find(object), std::string::npos) << object << "\n" << json.out;
    const std::string line = com + "  " + port.utf8;
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << text.out;
  }
}

TEST_F(PortsNamedInOtherScripts, TheConsoleShowsTheirNamesOnAConsole) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvelc.exe");
  test::ConsoleRunner console(folder);
  std::vector<std::wstring> screen;
  ASSERT_EQ(console.RunOnConsole(L"ports", screen), 0u);
  for (const NamedPort& port : kNamedPorts) {
    const std::wstring row = L"COM" + std::to_wstring(port.number) + L"  " + port.name;
    EXPECT_NE(std::find(screen.begin(), screen.end(), row), screen.end())
        << ::testing::PrintToString(row) << " not in " << ::testing::PrintToString(screen);
  }
}

// The list's entries hold the device's name after a tab, as the open list shows it beside the
// number; the last entry searches COM255.
TEST_F(PortsNamedInOtherScripts, TheSetUpWindowListsTheirNamesAndSearchesCom255) {
  test::ProgramFolder program("setup 2 passes\naxis COM255 C\n");
  auto run = program.Start();
  HWND comSet = run->WaitForWindow(kComSetClass);
  ASSERT_NE(comSet, nullptr);
  std::vector<std::wstring> expected{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
  for (const NamedPort& port : kNamedPorts) {
    const std::wstring entry = std::to_wstring(port.number) + L"\t" + port.name;
    if (port.number <= 9) {
      expected[static_cast<size_t>(port.number - 1)] = entry;
    } else {
      expected.push_back(entry);
    }
  }
  HWND list = test::Control(comSet, kCmbPort);
  EXPECT_EQ(test::ComboEntries(list), expected);

  HWND axisWindow = test::Search(*run, static_cast<int>(expected.size()) - 1);
  ASSERT_NE(axisWindow, nullptr);
  EXPECT_EQ(test::Text(test::Control(axisWindow, kComboCAxis)), L"C");
  const std::vector<std::string> inits = program.Log().LinesStartingWith("_init_zvnt_config@24 ");
  ASSERT_FALSE(inits.empty());
  EXPECT_EQ(inits.front().rfind("_init_zvnt_config@24 \"COM255\" ", 0), 0u) << inits.front();
  test::Click(test::Control(axisWindow, kCmdExit));
  EXPECT_EQ(run->WaitForExit(), 0u);
}

}  // namespace
}  // namespace quorvel
