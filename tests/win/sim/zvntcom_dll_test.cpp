#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "axis/axis_commands.h"
#include "bus/zvnt_library.h"
#include "win/call_log.h"
#include "win/test_support.h"

namespace quorvel {
namespace {

// The built stand-in in a folder of the test's own, loaded through the program's own binding.
class StandInDll : public ::testing::Test {
 protected:
  void SetUp() override { folder_.CopyFromBuild(kZvntLibraryFileName); }

  void configure(const std::string& text) { test::WriteBytes(file(L"zvntsim.cfg"), text); }
  const ZvntApi& load() {
    library_ = std::make_unique<ZvntLibrary>();
    EXPECT_EQ(library_->Load(folder_.Path()).status, ZvntLoadStatus::Loaded);
    return library_->Api();
  }
  void unload() { library_.reset(); }
  std::wstring file(const wchar_t* name) const { return folder_.File(name); }

  // The program's search: reopen, poll the set-up, then the axes of a connected bus.
  static int32_t search(const ZvntApi& api, const char* port, int16_t* axes) {
    int32_t searchTable[17] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
    api.reopen_zvnt();
    for (;;) {
      if (api.init_zvnt_config(port, 20, 3, 0, 0, searchTable) == kZvntOk) break;
      if (api.get_zvnt_state() == kZvntStateNoConnection) break;
    }
    const int32_t state = api.get_zvnt_state();
    if (state == kZvntStateConnected) api.get_axes(axes);
    return state;
  }

  static int32_t read(const ZvntApi& api, int32_t axis, int32_t address) {
    int32_t value = -12345;
    EXPECT_EQ(api.read_svmem(axis, address, &value), 1)
        << "axis " << axis << " address " << address;
    return value;
  }

  static int32_t store(const ZvntApi& api, int32_t axis) {
    int32_t value = 0;
    int32_t status = 0;
    return api.memcmd_form3("V5", axis, 0, 0, &value, &status);
  }

 private:
  test::TempFolder folder_;
  std::unique_ptr<ZvntLibrary> library_;
};

TEST_F(StandInDll, ExportsEveryFunctionTheProgramBinds) {
  const ZvntApi& api = load();
#define QUORVEL_EXPECT_BOUND(field, exportName, type) EXPECT_NE(api.field, nullptr) << exportName;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_EXPECT_BOUND)
#undef QUORVEL_EXPECT_BOUND
}

TEST_F(StandInDll, RunsTheProgramsSessionOnCom1) {
  configure("setup 3 passes\nlog zvntsim.log\n");
  const ZvntApi& api = load();
  int16_t axes[17] = {};
  ASSERT_EQ(search(api, "COM1", axes), kZvntStateConnected);
  EXPECT_EQ(axes[0], 0);
  EXPECT_TRUE(std::all_of(axes + 1, axes + 16, [](int16_t a) { return a == kNoAxis; }));

  uint8_t buffer[5] = {};
  int32_t status = 0;
  EXPECT_EQ(api.memcmd_form1("Q1", 0, 0, 0, buffer, &status), 1);
  EXPECT_EQ(read(api, 0, kAddressBaudCode), 4);
  EXPECT_EQ(read(api, 0, kAddressResponseDelay), 255);

  int32_t code = 19;
  EXPECT_EQ(api.write_svmem(0, kAddressBaudCode, &code), 1);
  EXPECT_EQ(store(api, 0), 1);
  EXPECT_EQ(api.load_param(0), 1);
  EXPECT_EQ(read(api, 0, kAddressBaudCode), 19);

  int32_t out1 = 0;
  int32_t out2 = 0;
  api.cmd_unform(0, 1, "xs500000000", &out1, &out2);
  api.exchg_2axes(0, 5);
  store(api, 5);
  EXPECT_EQ(store(api, 5), 1);
  EXPECT_EQ(api.load_param(5), 1);
  EXPECT_EQ(read(api, 5, kAddressBaudCode), 19);
  EXPECT_EQ(read(api, 5, kAddressResponseDelay), 255);
  EXPECT_EQ(api.memcmd_form1("Q1", 0, 0, 0, buffer, &status), 0);
  EXPECT_EQ(api.read_svmem(5, 9, nullptr), 0);
  api.close_zvnt_brk();
  api.close_zvnt_brk();
  unload();

  const auto lines = test::CallLog(file(L"zvntsim.log")).Lines();
  for (const char* expected :
       {"_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 1", "_write_svmem@12 0 9 19 -> 1",
        "_cmd_unform@20 0 1 \"xs500000000\" -> 1", "_exchg_2axes@8 0 5 -> 1",
        "_memcmd_form3@24 \"V5\" 5 0 0 -> 1"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  EXPECT_EQ(lines.back(), "_close_zvnt_brk@0 -> 1");
}

TEST_F(StandInDll, StoredValuesSurviveUnloadingTheLibrary) {
  configure("setup 1 passes\n");
  {
    const ZvntApi& api = load();
    int16_t axes[17] = {};
    ASSERT_EQ(search(api, "COM1", axes), kZvntStateConnected);
    int32_t delay = -20;
    ASSERT_EQ(api.write_svmem(0, kAddressResponseDelay, &delay), 1);
    ASSERT_EQ(store(api, 0), 1);
    int32_t unstored = 18;
    ASSERT_EQ(api.write_svmem(0, kAddressBaudCode, &unstored), 1);
    unload();
  }
  EXPECT_TRUE(test::FileExists(file(L"zvntsim.state")));
  EXPECT_FALSE(test::FileExists(file(L"zvntsim.state.tmp")));

  const ZvntApi& api = load();
  int16_t axes[17] = {};
  ASSERT_EQ(search(api, "COM1", axes), kZvntStateConnected);
  EXPECT_EQ(read(api, 0, kAddressResponseDelay), -20);
  EXPECT_EQ(read(api, 0, kAddressBaudCode), 4);
}

// What a USB adapter's port and an axis that does not keep its baud rate look like to the program.
TEST_F(StandInDll, AnAxisOnAHighPortTakesAWriteItDoesNotStore) {
  configure("setup 2 passes\nlog zvntsim.log\naxis COM42 6\nnot-stored 9\n");
  const ZvntApi& api = load();
  int16_t axes[17] = {};
  ASSERT_EQ(search(api, "COM42", axes), kZvntStateConnected);
  EXPECT_EQ(axes[6], 0);
  int32_t code = 19;
  ASSERT_EQ(api.write_svmem(6, kAddressBaudCode, &code), 1);
  int32_t delay = 30;
  ASSERT_EQ(api.write_svmem(6, kAddressResponseDelay, &delay), 1);
  EXPECT_EQ(read(api, 6, kAddressBaudCode), 19);
  EXPECT_EQ(store(api, 6), 1);
  EXPECT_EQ(api.load_param(6), 1);
  EXPECT_EQ(read(api, 6, kAddressBaudCode), 4);
  EXPECT_EQ(read(api, 6, kAddressResponseDelay), 30);
  api.close_zvnt_brk();
  EXPECT_EQ(search(api, "COM4", axes), kZvntStateNoConnection);
  unload();

  const auto lines = test::CallLog(file(L"zvntsim.log")).Lines();
  const char* expected = "_memcmd_form3@24 \"V5\" 6 0 0 -> 1 not-stored=9";
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

class StandInDllHighPort : public StandInDll, public ::testing::WithParamInterface<const char*> {};

// The port word reaches the library as the text of the init call; the state file names the port
// the same way, so the axis is found there again after a restart.
TEST_P(StandInDllHighPort, AnAxisThereIsSearchedStoresAndComesBack) {
  const std::string port = GetParam();
  configure("setup 2 passes\nlog zvntsim.log\naxis " + port + " 9\n");
  {
    const ZvntApi& api = load();
    int16_t axes[17] = {};
    ASSERT_EQ(search(api, port.c_str(), axes), kZvntStateConnected);
    EXPECT_EQ(axes[9], 0);
    int32_t delay = 25;
    ASSERT_EQ(api.write_svmem(9, kAddressResponseDelay, &delay), 1);
    ASSERT_EQ(store(api, 9), 1);
    api.close_zvnt_brk();
    EXPECT_EQ(search(api, "COM256", axes), kZvntStateNoConnection);
    unload();
  }
  std::string canonical = port;
  std::transform(canonical.begin(), canonical.end(), canonical.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  const std::string state = test::ReadBytes(file(L"zvntsim.state"));
  EXPECT_NE(state.find("axis " + canonical + " 9 number=9 9=4 12=25\n"), std::string::npos)
      << state;
  const auto lines = test::CallLog(file(L"zvntsim.log")).Lines();
  for (const std::string& expected :
       {"_init_zvnt_config@24 \"" + port + "\" 20 3 0 0 -> 1",
        std::string("_init_zvnt_config@24 \"COM256\" 20 3 0 0 -> 0")}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }

  const ZvntApi& api = load();
  int16_t axes[17] = {};
  ASSERT_EQ(search(api, port.c_str(), axes), kZvntStateConnected);
  EXPECT_EQ(read(api, 9, kAddressResponseDelay), 25);
}

INSTANTIATE_TEST_SUITE_P(Ports, StandInDllHighPort, ::testing::Values("COM100", "com200", "COM255"),
                         [](const auto& row) { return std::string(row.param); });

TEST_F(StandInDll, WithoutAConfigFileTheBuiltInBusAnswers) {
  const ZvntApi& api = load();
  int16_t axes[17] = {};
  ASSERT_EQ(search(api, "COM2", axes), kZvntStateConnected);
  EXPECT_EQ(axes[3], 0);
  EXPECT_EQ(axes[10], 0);
  EXPECT_EQ(axes[0], kNoAxis);
  EXPECT_FALSE(test::FileExists(file(L"zvntsim.log")));
}

}  // namespace
}  // namespace quorvel
