// The stand-in's habits of a real library, under Wine: the port it holds alone, its late release
// on a thread of its own, and the exceptions it raises. map-test-ports maps COM21 to COM26 to
// plain files of the prefix: Wine lets anybody open a character device (a pseudo-terminal too)
// however it is held, so only a file shows what a real serial driver does with a held port.
// COM27 is a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "bus/zvnt_library.h"
#include "common/case_name.h"
#include "platform/unique_handle_win32.h"
#include "win/sim/crash_helper.h"
#include "win/test_support.h"

namespace quorvel {
namespace {

bool PortsMapped() {
  wchar_t value[16] = {};
  return GetEnvironmentVariableW(L"QUORVEL_TEST_PORTS", value, 16) > 0 &&
         std::wstring(value) == L"mapped";
}

std::wstring PortPath(const std::string& port) {
  return L"\\\\.\\" + std::wstring(port.begin(), port.end());
}

// Opens the port alone and closes it again: 0, or the system's error.
DWORD TryOpenAlone(const std::string& port) {
  const UniqueHandle handle(CreateFileW(PortPath(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
  return handle ? 0 : GetLastError();
}

// What a program sees of a port somebody else has open: a serial driver says access denied, a
// file (the ports mapped here) a sharing violation.
bool IsHeldError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Holds a port open alone for as long as it lives, as another program would.
class OtherProgramsPort {
 public:
  explicit OtherProgramsPort(const std::string& port)
      : handle_(CreateFileW(PortPath(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  bool Held() const { return static_cast<bool>(handle_); }

 private:
  UniqueHandle handle_;
};

class RealHabits : public ::testing::Test {
 protected:
  void SetUp() override { folder_.CopyFromBuild(kZvntLibraryFileName); }

  void configure(const std::string& text) { test::WriteBytes(folder_.File(L"zvntsim.cfg"), text); }
  const ZvntApi& load() {
    library_ = std::make_unique<ZvntLibrary>();
    EXPECT_EQ(library_->Load(folder_.Path()).status, ZvntLoadStatus::Loaded);
    return library_->Api();
  }
  void unload() { library_.reset(); }

  // Every line of the call log, the simulator's remarks included.
  std::vector<std::string> logLines() const {
    const std::wstring path = folder_.File(L"calls.log");
    return test::FileExists(path) ? test::Lines(test::ReadBytes(path)) : std::vector<std::string>{};
  }
  bool logHas(const std::string& line) const {
    const auto lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Reopen, then poll the set-up as the program does; the state it ended in.
  static int32_t search(const ZvntApi& api, const std::string& port) {
    int32_t searchTable[17] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
    api.reopen_zvnt();
    for (int pass = 0; pass < 1000; ++pass) {
      if (api.init_zvnt_config(port.c_str(), 20, 3, 0, 0, searchTable) == kZvntOk) break;
      if (api.get_zvnt_state() == kZvntStateNoConnection) break;
    }
    return api.get_zvnt_state();
  }

  // Runs the helper program beside the library; its exit code, or none if it never ended.
  std::optional<DWORD> runHelper(const std::string& arguments) const {
    folder_.CopyFromBuild(L"zvntsim_crash_helper.exe");
    std::wstring commandLine = L"\"" + folder_.File(L"zvntsim_crash_helper.exe") + L"\" " +
                               std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder_.Path().c_str(), &startup, &process)) {
      ADD_FAILURE() << "cannot start the helper: " << GetLastError();
      return std::nullopt;
    }
    const UniqueHandle helper(process.hProcess);
    const UniqueHandle thread(process.hThread);
    std::optional<DWORD> exitCode;
    if (WaitForSingleObject(helper.Get(), test::ScaledTimeout(60000)) == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (GetExitCodeProcess(helper.Get(), &code)) exitCode = code;
    } else {
      TerminateProcess(helper.Get(), 1);
    }
    return exitCode;
  }

  void requirePorts() {
    if (!PortsMapped()) GTEST_SKIP() << "the test ports are mapped only in a Wine prefix";
  }

 private:
  test::TempFolder folder_;
  std::unique_ptr<ZvntLibrary> library_;
};

TEST_F(RealHabits, OpenPortHoldsThePortAloneFromTheSetUpToTheClose) {
  requirePorts();
  configure("setup 3 passes\nlog calls.log\nopen-port\nport COM21 connected\n");
  const ZvntApi& api = load();
  ASSERT_EQ(TryOpenAlone("COM21"), 0u) << "COM21 is not mapped to a free file";
  api.reopen_zvnt();
  EXPECT_EQ(TryOpenAlone("COM21"), 0u) << "the reopen alone opens nothing";
  int32_t searchTable[17] = {};
  EXPECT_EQ(api.init_zvnt_config("COM21", 20, 3, 0, 0, searchTable), 0);
  EXPECT_TRUE(IsHeldError(TryOpenAlone("COM21")));
  EXPECT_EQ(search(api, "COM21"), kZvntStateConnected);
  EXPECT_TRUE(IsHeldError(TryOpenAlone("COM21"))) << "held while connected";
  EXPECT_EQ(api.close_zvnt_brk(), 1);
  EXPECT_EQ(TryOpenAlone("COM21"), 0u) << "let go by the close";
  EXPECT_TRUE(logHas("_init_zvnt_config@24 \"COM21\" 20 3 0 0 -> 0 port-opened"));
  EXPECT_TRUE(logHas("_close_zvnt_brk@0 -> 1 port-released"));
}

TEST_F(RealHabits, OpenPortOpensAPseudoTerminalAsASerialPort) {
  requirePorts();
  configure("setup 2 passes\nlog calls.log\nopen-port\nport COM27 connected\n");
  const ZvntApi& api = load();
  EXPECT_EQ(search(api, "COM27"), kZvntStateConnected);
  EXPECT_EQ(api.close_zvnt_brk(), 1);
  EXPECT_TRUE(logHas("_init_zvnt_config@24 \"COM27\" 20 3 0 0 -> 0 port-opened"));
  EXPECT_TRUE(logHas("_close_zvnt_brk@0 -> 1 port-released"));
}

TEST_F(RealHabits, APortThatWillNotOpenEndsTheSetUpWithState2) {
  requirePorts();
  configure(
      "setup 50 passes\nlog calls.log\nopen-port\nport COM22 connected\nport COM9 connected\n");
  const ZvntApi& api = load();
  struct {
    const char* port;
    bool held;  // else the PC has no such port (map-test-ports leaves COM9 out)
  } const cases[] = {{"COM22", true}, {"COM9", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    std::optional<OtherProgramsPort> other;
    if (c.held) {
      ASSERT_TRUE(other.emplace(c.port).Held());
    }
    const DWORD error = TryOpenAlone(c.port);
    ASSERT_NE(error, 0u);
    api.reopen_zvnt();
    int32_t searchTable[17] = {};
    EXPECT_EQ(api.init_zvnt_config(c.port, 20, 3, 0, 0, searchTable), 0);
    EXPECT_EQ(api.get_zvnt_state(), kZvntStateNoConnection) << "at the first call";
    EXPECT_TRUE(logHas("_init_zvnt_config@24 \"" + std::string(c.port) +
                       "\" 20 3 0 0 -> 0 open-failed=" + std::to_string(error)));
  }
}

TEST_F(RealHabits, ReleasePortLetsThePortGoLateAndANewSearchMeanwhileFindsItHeld) {
  requirePorts();
  configure("setup 2 passes\nlog calls.log\nrelease-port 3000 ms\nport COM23 connected\n");
  const ZvntApi& api = load();
  ASSERT_EQ(search(api, "COM23"), kZvntStateConnected);
  EXPECT_EQ(api.close_zvnt_brk(), 1);
  const DWORD heldError = TryOpenAlone("COM23");
  EXPECT_TRUE(IsHeldError(heldError)) << "still held just after the close: " << heldError;
  EXPECT_EQ(search(api, "COM23"), kZvntStateNoConnection) << "held as by another program";
  EXPECT_TRUE(logHas("_init_zvnt_config@24 \"COM23\" 20 3 0 0 -> 0 open-failed=" +
                     std::to_string(heldError)));
  EXPECT_TRUE(test::WaitFor([] { return TryOpenAlone("COM23") == 0; }));
  EXPECT_TRUE(test::WaitFor([&] { return logHas("# COM23 let go 3000 ms after the close"); }));
  EXPECT_EQ(search(api, "COM23"), kZvntStateConnected);
  api.close_zvnt_brk();
}

TEST_F(RealHabits, FreeingTheLibraryWhileItsReleaseThreadWaitsNeitherHangsNorCrashes) {
  requirePorts();
  configure("setup 2 passes\nlog calls.log\nrelease-port 2000 ms\nport COM24 connected\n");
  const ZvntApi& api = load();
  ASSERT_EQ(search(api, "COM24"), kZvntStateConnected);
  api.close_zvnt_brk();
  unload();
  EXPECT_TRUE(IsHeldError(TryOpenAlone("COM24"))) << "the thread still holds it";
  EXPECT_TRUE(test::WaitFor([] { return TryOpenAlone("COM24") == 0; }));
  EXPECT_TRUE(test::WaitFor([&] { return logHas("# COM24 let go 2000 ms after the close"); }));
  EXPECT_TRUE(test::WaitFor([] { return test::LoadedModulePath(kZvntLibraryFileName).empty(); }))
      << "unloaded once the thread is done";
}

TEST_F(RealHabits, AProgramThatEndsWhileTheReleaseThreadWaitsEndsNormally) {
  requirePorts();
  configure("setup 2 passes\nlog calls.log\nrelease-port 10000 ms\nport COM25 connected\n");
  // Ended with the library still loaded, and after freeing it (the thread keeps it loaded).
  for (const char* ending : {"close-and-end COM25", "close-free-and-end COM25"}) {
    SCOPED_TRACE(ending);
    EXPECT_EQ(runHelper(ending), test::kHelperEnded);
    EXPECT_EQ(TryOpenAlone("COM25"), 0u) << "the system let the port go with the process";
  }
  const auto lines = logLines();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "_close_zvnt_brk@0 -> 1 port-release-in=10000ms"), 2);
}

TEST_F(RealHabits, TheReleaseThreadRaisesWhatItIsToldInsteadOfLettingGo) {
  requirePorts();
  configure(
      "setup 2 passes\nlog calls.log\nrelease-port 100 ms\n"
      "crash release-thread as breakpoint\nport COM26 connected\n");
  EXPECT_EQ(runHelper("close-and-wait COM26"), test::kBreakpoint);
  EXPECT_TRUE(logHas("_close_zvnt_brk@0 -> 1 port-release-in=100ms"));
  EXPECT_TRUE(logHas("# release thread of COM26 raises breakpoint 100 ms after the close"));
}

struct RaisedCase {
  const char* name;
  const char* kind;
  DWORD code;
  const char* logged;
  friend void PrintTo(const RaisedCase& c, std::ostream* os) { *os << c.kind; }
};

class RaisedInsideAnExport : public RealHabits, public ::testing::WithParamInterface<RaisedCase> {};

TEST_P(RaisedInsideAnExport, ReachesTheCallerWithItsCodeAfterTheLogLine) {
  configure(std::string("log calls.log\ncrash _load_param@4 as ") + GetParam().kind + "\n");
  EXPECT_EQ(runHelper("load-param"), GetParam().code);
  const auto lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RaisedInsideAnExport,
    ::testing::Values(RaisedCase{"AccessViolation", "access-violation", test::kAccessViolation,
                                 "_load_param@4 0 -> crash"},
                      RaisedCase{"CppException", "cpp-exception", test::kGccThrow,
                                 "_load_param@4 0 -> crash cpp-exception"},
                      RaisedCase{"Breakpoint", "breakpoint", test::kBreakpoint,
                                 "_load_param@4 0 -> crash breakpoint"},
                      RaisedCase{"StackOverflow", "stack-overflow", test::kStackOverflow,
                                 "_load_param@4 0 -> crash stack-overflow"}),
    test::CaseName{});

}  // namespace
}  // namespace quorvel
