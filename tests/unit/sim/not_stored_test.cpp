#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "case_name.h"
#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

std::string v5Line(int32_t axis, const std::string& ending) {
  return "_memcmd_form3@24 \"V5\" " + std::to_string(axis) + " 0 0 -> " + ending;
}

bool logged(const SimHarness& h, const std::string& line) {
  const auto lines = h.logLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct NotStoredCase {
  const char* name;
  const char* lines;  // after the quick config
  const char* port;
  int32_t axis;
  Memory written;
  Memory reloaded;  // what load_param brings back into working memory
  const char* v5Ending;
  friend void PrintTo(const NotStoredCase& row, std::ostream* os) {
    *os << row.name << ": axis " << row.axis << " on " << row.port;
  }
};

class NotStoredAddress : public ::testing::TestWithParam<NotStoredCase> {};

TEST_P(NotStoredAddress, IsWrittenButV5KeepsItsStoredValue) {
  const NotStoredCase& c = GetParam();
  SimHarness h(std::string(kQuickConfig) + c.lines);
  ASSERT_EQ(h.search(c.port), 4);
  for (const auto& [address, value] : c.written) {
    ASSERT_EQ(write(*h.sim, c.axis, address, value), 1) << address;
  }
  ASSERT_EQ(v5(*h.sim, c.axis), 1);
  for (const auto& [address, value] : c.written) {
    EXPECT_EQ(read(*h.sim, c.axis, address), value) << "working memory at " << address;
  }
  ASSERT_EQ(h.sim->loadParam(c.axis), 1);
  for (const auto& [address, value] : c.reloaded) {
    EXPECT_EQ(read(*h.sim, c.axis, address), value) << "reloaded at " << address;
  }
  EXPECT_TRUE(logged(h, v5Line(c.axis, c.v5Ending))) << v5Line(c.axis, c.v5Ending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotStoredAddress,
    ::testing::Values(
        NotStoredCase{"BaudCodeOnEveryAxis", "not-stored 9", "COM1", 0, Memory{{9, 19}, {12, 20}},
                      Memory{{9, 4}, {12, 20}}, "1 not-stored=9"},
        NotStoredCase{"NeverStoredAddressStaysUnset", "not-stored 100", "COM1", 0,
                      Memory{{100, 7}, {12, 20}}, Memory{{100, 0}, {12, 20}}, "1 not-stored=100"},
        NotStoredCase{"OnTheNamedAxis", "not-stored 12 axis a", "COM2", 10, Memory{{12, 1}},
                      Memory{{12, 0}}, "1 not-stored=12"},
        NotStoredCase{"NotOnAnotherAxis", "not-stored 12 axis A", "COM2", 3, Memory{{12, 1}},
                      Memory{{12, 1}}, "1"},
        NotStoredCase{"LinesAddUp", "not-stored 12\nnot-stored 9 axis 0\nnot-stored 12 axis 0",
                      "COM1", 0, Memory{{9, 19}, {12, 20}, {13, 5}},
                      Memory{{9, 4}, {12, 255}, {13, 5}}, "1 not-stored=9,12"},
        NotStoredCase{"OnAHighPort", "axis COM99 F\nnot-stored -1", "com99", 15,
                      Memory{{-1, 8}, {9, 20}}, Memory{{-1, 0}, {9, 20}}, "1 not-stored=-1"}),
    CaseName{});

TEST(NotStoredAddress, TheStateFileAndTheNextStartHaveTheOldValue) {
  SimHarness h(std::string(kQuickConfig) + "not-stored 9\n");
  ASSERT_EQ(h.search("COM1"), 4);
  ASSERT_EQ(write(*h.sim, 0, 9, 19), 1);
  ASSERT_EQ(write(*h.sim, 0, 12, 30), 1);
  ASSERT_EQ(v5(*h.sim, 0), 1);
  EXPECT_NE(h.stateFile().value_or("").find("axis COM1 0 number=0 9=4 12=30\n"), std::string::npos)
      << h.stateFile().value_or("<none>");
  h.restart();
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(read(*h.sim, 0, 9), 4);
  EXPECT_EQ(read(*h.sim, 0, 12), 30);
}

// The program renumbers before it stores: the line names the number the axis answers to then.
TEST(NotStoredAddress, AxisMeansTheNumberTheAxisAnswersToWhenStoring) {
  SimHarness h(std::string(kQuickConfig) + "not-stored 9 axis 5\n");
  ASSERT_EQ(h.search("COM1"), 4);
  ASSERT_EQ(write(*h.sim, 0, 9, 19), 1);
  ASSERT_EQ(v5(*h.sim, 0), 1);
  ASSERT_EQ(renumber(*h.sim, 0, "xs500000000"), 1);
  ASSERT_EQ(h.sim->exchg2Axes(0, 5), 1);
  ASSERT_EQ(write(*h.sim, 5, 9, 20), 1);
  ASSERT_EQ(v5(*h.sim, 5), 1);
  ASSERT_EQ(h.sim->loadParam(5), 1);
  EXPECT_EQ(read(*h.sim, 5, 9), 19);
  EXPECT_TRUE(logged(h, v5Line(0, "1")));
  EXPECT_TRUE(logged(h, v5Line(5, "1 not-stored=9")));
}

TEST(NotStoredAddress, AnInjectedResultKeepsTheNoteARefusalHasNone) {
  SimHarness h(std::string(kQuickConfig) + "not-stored 9\nresult _memcmd_form3@24 7 call 1\n");
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(v5(*h.sim, 0), 7);
  EXPECT_EQ(v5(*h.sim, 1), 0);
  EXPECT_TRUE(logged(h, v5Line(0, "7 injected was=1 not-stored=9")));
  EXPECT_TRUE(logged(h, v5Line(1, "0 no-answer")));
}

}  // namespace
}  // namespace zvntsim::testing
