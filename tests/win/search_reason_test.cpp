// End to end: why a search failed, as the port window and quorvelc say it, for ports that the
// Wine prefix maps to a device that opens (COM7), to a file this test or the stand-in library
// holds (COM8, "in use"), or to nothing (COM9); see map-test-ports. The stand-in library has a
// bus on none of them, and one with no axis on COM3.
#include <gtest/gtest.h>

#include <optional>

#include "common/case_name.h"
#include "console/json_text.h"
#include "console_run.h"
#include "platform/unique_handle_win32.h"
#include "program_folder.h"
#include "test_support.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

using test::PrintTo;

// Holds a port open alone for as long as it lives, as another program would.
class HeldPort {
 public:
  explicit HeldPort(const std::wstring& port)
      : handle_(CreateFileW((L"\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  bool Held() const { return static_cast<bool>(handle_); }

 private:
  UniqueHandle handle_;
};

// map-test-ports has run for this prefix (CTest's fixture here, the job in the emulated PC).
bool PortsMapped() {
  wchar_t value[16] = {};
  return GetEnvironmentVariableW(L"QUORVEL_TEST_PORTS", value, 16) > 0 &&
         std::wstring(value) == L"mapped";
}

struct ReasonCase {
  const char* name;
  int number;          // COMn
  std::string config;  // added to the stand-in's
  bool hold;           // the port is held by another program
  std::string reason;
  std::wstring line;   // what the port window says, in English
  std::string quorvelc;  // part of quorvelc's message
};

class SearchReasonTest : public ::testing::TestWithParam<ReasonCase> {
 protected:
  void SetUp() override {
    if (!PortsMapped()) {
      GTEST_SKIP() << "the test ports are mapped only in a Wine prefix (map-test-ports)";
    }
  }

  static std::wstring Port(const ReasonCase& c) { return L"COM" + std::to_wstring(c.number); }
};

TEST_P(SearchReasonTest, QuorvelcSaysWhyInItsMessageAndItsJson) {
  const ReasonCase& c = GetParam();
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvelc.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 40 ms\n" + c.config);
  test::ConsoleRunner runner(folder);
  std::optional<HeldPort> held;
  if (c.hold) {
    ASSERT_TRUE(held.emplace(Port(c)).Held()) << "COM" << c.number << " is not mapped";
  }

  const test::ConsoleRun run = runner.Run(L"scan --json --timeout 1 --port " + Port(c));
  test::KeepJsonForSchemaCheck("output", run.out);
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_NE(run.out.find(R"("reason":")" + c.reason + "\""), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(c.quorvelc), std::string::npos) << run.err;
}

TEST_P(SearchReasonTest, ThePortWindowSaysWhyUnderThePortListUntilTheNextSearch) {
  const ReasonCase& c = GetParam();
  const test::ProgramFolder folder(c.config);
  std::optional<HeldPort> held;
  if (c.hold) {
    ASSERT_TRUE(held.emplace(Port(c)).Held()) << "COM" << c.number << " is not mapped";
  }
  auto run = folder.Start(L"-E");
  HWND comSet = test::PressSet(*run, c.number - 1);
  ASSERT_NE(comSet, nullptr);
  // The failure box as it always was, first.
  EXPECT_EQ(test::CloseMessageBox(*run, 40000).text, L"Failed in communication on current setting.");
  HWND line = test::Control(comSet, control_id::kLblReason);
  ASSERT_TRUE(test::WaitFor([&] { return test::IsShown(line); }));
  EXPECT_EQ(test::Text(line), c.line);

  // The next search clears it; a search that succeeds leaves nothing behind.
  test::PressSet(*run, 0);
  EXPECT_TRUE(test::WaitFor([&] { return !test::IsShown(line) || test::Text(line).empty(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SearchReasonTest,
    ::testing::Values(
        ReasonCase{"NoSuchPort", 9, "", false, "no-port",
                   L"This PC has no COM9. Plug in its adapter, or check the port number in Device "
                   L"Manager.",
                   "this PC has no COM9"},
        ReasonCase{"PortInUse", 8, "", true, "port-in-use",
                   L"COM8 is in use by another program. Close that program and search again.",
                   "COM8 is in use by another program"},
        ReasonCase{"NoBus", 7, "", false, "no-bus",
                   L"The bus could not be set up on COM7. Check the cable and the axes' power.",
                   "could not set up the bus"},
        ReasonCase{"NoAxis", 3, "", false, "no-axis",
                   L"The bus on COM3 is set up, but no axis answers. Check the axes' power and baud "
                   L"rate.",
                   "no axis answers"},
        // A library that holds its port from the set-up and lets it go on a thread of its own
        // a moment after its close has returned: free by then, so the library's answer stands.
        // (COM8: a file, which Wine opens alone as Windows opens a port; the device behind
        // COM7 may be opened twice.)
        ReasonCase{"PortLetGoLate", 8, "release-port 300 ms\n", false, "no-bus",
                   L"The bus could not be set up on COM8. Check the cable and the axes' power.",
                   "could not set up the bus"},
        // Still held when the look has ended, a second after the close.
        ReasonCase{"PortLetGoTooLate", 8, "release-port 2500 ms\n", false, "port-in-use",
                   L"COM8 is in use by another program. Close that program and search again.",
                   "COM8 is in use by another program"}),
    test::CaseName());

// The axis the search found refuses its query: said as that, in both programs.
TEST(SearchReason, AFoundAxisThatRefusesItsQuerySaysSo) {
  const test::ProgramFolder folder("refuse command Q1\n", {L"quorvel.exe", L"quorvelc.exe"});
  test::ConsoleRunner runner(folder.Folder());
  const test::ConsoleRun run = runner.Run(L"show --json --port COM1 --axis 0");
  test::KeepJsonForSchemaCheck("output", run.out);
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_NE(run.out.find(R"("reason":"query-refused")"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("axis 0 did not accept the query (#0301)"), std::string::npos) << run.err;

  auto window = folder.Start(L"-E");
  HWND comSet = test::PressSet(*window, 0);
  ASSERT_NE(comSet, nullptr);
  EXPECT_EQ(test::CloseMessageBox(*window, 40000).text, L"(#0301)\n");
  EXPECT_EQ(test::CloseMessageBox(*window).text, L"Failed in communication on current setting.");
  HWND line = test::Control(comSet, control_id::kLblReason);
  ASSERT_TRUE(test::WaitFor([&] { return test::IsShown(line); }));
  EXPECT_EQ(test::Text(line),
            L"Axis 0 on COM1 answered the search but refused its query (#0301). Check the axes' "
            L"power, then search again.");
}

// The search's bound: quorvelc's is given on its command line; the window's is 30 s, which the
// misbehaving-library tests reach.
TEST(SearchReason, AScanThatReachesItsBoundSaysSo) {
  if (!PortsMapped()) {
    GTEST_SKIP() << "COM7 is mapped only in a Wine prefix (map-test-ports)";
  }
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvelc.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 5000 ms\n");
  test::ConsoleRunner runner(folder);
  const test::ConsoleRun run = runner.Run(L"scan --json --timeout 1 --port COM7");
  test::KeepJsonForSchemaCheck("output", run.out);
  EXPECT_EQ(run.exitCode, 3u) << run.out;
  EXPECT_NE(run.out.find(R"("reason":"timed-out")"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace quorvel
