#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "file_ops_posix.h"
#include "sim_fixture.h"
#include "sim_state.h"

namespace zvntsim::testing {
namespace {

TEST(StateText, RoundTripsEveryStoredAxis) {
  const std::vector<StoredAxis> axes{
      {0, 0, 5, {{9, 19}, {12, -7}}}, {8, 15, 15, {{9, 4}, {12, 255}, {100, INT32_MIN}}},
      {9, 1, 2, {{9, 20}}},           {98, 10, 10, {}},
      {99, 3, 4, {{12, 20}}},         {254, 15, 0, {{9, 19}}}};
  const std::string text = formatState(axes);
  EXPECT_NE(text.find("axis COM1 0 number=5 9=19 12=-7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("axis COM10 1 number=2 9=20\n"), std::string::npos) << text;
  EXPECT_NE(text.find("axis COM99 A number=A\n"), std::string::npos) << text;
  EXPECT_NE(text.find("axis COM100 3 number=4 12=20\n"), std::string::npos) << text;
  EXPECT_NE(text.find("axis COM255 F number=0 9=19\n"), std::string::npos) << text;
  const StateResult parsed = parseState(text);
  EXPECT_TRUE(parsed.notes.empty());
  ASSERT_EQ(parsed.axes.size(), axes.size());
  for (size_t i = 0; i < axes.size(); ++i) {
    EXPECT_EQ(parsed.axes[i].port, axes[i].port);
    EXPECT_EQ(parsed.axes[i].identity, axes[i].identity);
    EXPECT_EQ(parsed.axes[i].number, axes[i].number);
    EXPECT_EQ(parsed.axes[i].memory, axes[i].memory);
  }
}

TEST(StateText, DamagedLinesAreLeftOutWithANote) {
  const StateResult parsed = parseState(
      "axis COM1 0 number=5 9=19\n"
      "axis COM1 0 number=Z 9=19\n"
      "axis COM1 0 9=19\n"
      "axis COM2 3 number=3 9=\n"
      "garbage\n"
      "axis COM256 0 number=0\n"
      "axis COM012 0 number=0\n");
  ASSERT_EQ(parsed.axes.size(), 1u);
  EXPECT_EQ(parsed.axes[0].number, 5);
  ASSERT_EQ(parsed.notes.size(), 6u);
  EXPECT_NE(parsed.notes[0].find("zvntsim.state line 2 ignored"), std::string::npos);
}

TEST(StateFile, OnlyAxesThatStoredAreWritten) {
  SimHarness h(kQuickConfig);
  ASSERT_EQ(h.search("COM2"), 4);
  EXPECT_EQ(h.stateFile(), std::nullopt);
  ASSERT_EQ(write(*h.sim, 10, 12, 3), 1);
  ASSERT_EQ(v5(*h.sim, 10), 1);
  const StateResult parsed = parseState(h.stateFile().value());
  ASSERT_EQ(parsed.axes.size(), 1u);
  EXPECT_EQ(parsed.axes[0].port, 1);
  EXPECT_EQ(parsed.axes[0].identity, 10);
  EXPECT_EQ(parsed.axes[0].memory.at(12), 3);
}

TEST(StateFile, StoredValuesSurviveARestartUnstoredOnesDoNot) {
  SimHarness h(kQuickConfig);
  ASSERT_EQ(h.search("COM1"), 4);
  ASSERT_EQ(write(*h.sim, 0, 9, 18), 1);
  ASSERT_EQ(v5(*h.sim, 0), 1);
  ASSERT_EQ(write(*h.sim, 0, 12, 1), 1);
  h.restart();
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(read(*h.sim, 0, 9), 18);
  EXPECT_EQ(read(*h.sim, 0, 12), 255);
}

class HighPortState : public ::testing::TestWithParam<const char*> {};

TEST_P(HighPortState, AnAxisThereStoresAndComesBack) {
  const std::string port = GetParam();
  SimHarness h(std::string(kQuickConfig) + "axis " + port + " 2\n");
  ASSERT_EQ(h.search(port.c_str()), 4);
  ASSERT_EQ(write(*h.sim, 2, 12, 44), 1);
  ASSERT_EQ(v5(*h.sim, 2), 1);
  EXPECT_NE(h.stateFile().value_or("").find("axis " + port + " 2 number=2 9=4 12=44\n"),
            std::string::npos)
      << h.stateFile().value_or("<none>");
  h.restart();
  ASSERT_EQ(h.search(port.c_str()), 4);
  EXPECT_EQ(read(*h.sim, 2, 12), 44);
}

INSTANTIATE_TEST_SUITE_P(Ports, HighPortState, ::testing::Values("COM57", "COM100", "COM255"),
                         [](const auto& row) { return std::string(row.param); });

TEST(StateFile, AStoredAxisTheConfigNoLongerHasIsLeftOutWithANote) {
  SimHarness h(kQuickConfig);
  h.disk.files[(kFolder / kStateFileName).string()] = "axis COM1 4 number=4 9=5\n";
  h.restart();
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(answeringAxes(*h.sim), std::vector<int16_t>{0});
  bool noted = false;
  for (const std::string& line : h.logLines()) {
    noted = noted || line == "# stored axis 4 on COM1 is not in the config: left out";
  }
  EXPECT_TRUE(noted);
}

// Real files in a folder of the test's own, with a disk that can be made to fail half-way.
class FlakyDisk : public FileOps {
 public:
  enum class Failure { None, PartialWrite, Rename };
  friend void PrintTo(Failure failure, std::ostream* os) {
    *os << (failure == Failure::Rename ? "rename fails" : "write stops half-way");
  }

  std::optional<std::string> readAll(const std::filesystem::path& file) override {
    return real_->readAll(file);
  }
  bool writeDurably(const std::filesystem::path& file, std::string_view bytes) override {
    if (failure == Failure::PartialWrite) {
      real_->writeDurably(file, bytes.substr(0, bytes.size() / 2));
      return false;
    }
    return real_->writeDurably(file, bytes);
  }
  bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return failure != Failure::Rename && real_->replace(from, to);
  }
  void remove(const std::filesystem::path& file) override { real_->remove(file); }
  std::unique_ptr<LineSink> openAppend(const std::filesystem::path& file) override {
    return real_->openAppend(file);
  }

  Failure failure = Failure::None;

 private:
  std::unique_ptr<FileOps> real_ = makePosixFileOps();
};

class StateFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zvntsim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(disk_.writeDurably(folder_ / kConfigFileName, kQuickConfig));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<Simulator> start() {
    auto sim =
        std::make_unique<Simulator>(disk_, folder_, [] { return std::chrono::milliseconds(0); });
    int32_t searchTable[17] = {};
    sim->reopenZvnt();
    sim->initZvntConfig("COM1", 20, 3, 0, 0, searchTable);
    return sim;
  }
  std::string stateText() { return disk_.readAll(folder_ / kStateFileName).value_or("<none>"); }

  std::filesystem::path folder_;
  FlakyDisk disk_;
};

TEST_F(StateFileOnDisk, IsReplacedWholeAndReadAtTheNextStart) {
  auto sim = start();
  ASSERT_EQ(write(*sim, 0, 12, 40), 1);
  ASSERT_EQ(v5(*sim, 0), 1);
  ASSERT_EQ(write(*sim, 0, 12, 41), 1);
  ASSERT_EQ(v5(*sim, 0), 1);
  EXPECT_NE(stateText().find("axis COM1 0 number=0 9=4 12=41\n"), std::string::npos) << stateText();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "zvntsim.state.tmp"));
  sim = start();
  EXPECT_EQ(read(*sim, 0, 12), 41);
}

class FailedStateWrite : public StateFileOnDisk,
                         public ::testing::WithParamInterface<FlakyDisk::Failure> {};

TEST_P(FailedStateWrite, LeavesThePreviousFileAndTheAxisAsTheyWere) {
  auto sim = start();
  ASSERT_EQ(write(*sim, 0, 12, 40), 1);
  ASSERT_EQ(v5(*sim, 0), 1);
  const std::string before = stateText();

  disk_.failure = GetParam();
  ASSERT_EQ(write(*sim, 0, 12, 99), 1);
  EXPECT_EQ(v5(*sim, 0), 0);
  EXPECT_EQ(stateText(), before);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "zvntsim.state.tmp"));
  ASSERT_EQ(sim->loadParam(0), 1);
  EXPECT_EQ(read(*sim, 0, 12), 40);

  disk_.failure = FlakyDisk::Failure::None;
  sim = start();
  EXPECT_EQ(read(*sim, 0, 12), 40);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedStateWrite,
                         ::testing::Values(FlakyDisk::Failure::PartialWrite,
                                           FlakyDisk::Failure::Rename),
                         [](const auto& row) {
                           return row.param == FlakyDisk::Failure::Rename ? "Rename"
                                                                          : "PartialWrite";
                         });

}  // namespace
}  // namespace zvntsim::testing
