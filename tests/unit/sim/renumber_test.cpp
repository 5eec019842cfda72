#include <gtest/gtest.h>

#include <string>

#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

class RenumberOnCom1 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(h.search("COM1"), 4); }
  SimHarness h{kQuickConfig};
};

TEST_F(RenumberOnCom1, TheProgramsSequenceMovesAxis0To5) {
  EXPECT_EQ(renumber(*h.sim, 0, "xs500000000"), 1);
  EXPECT_EQ(h.sim->exchg2Axes(0, 5), 1);
  EXPECT_EQ(v5(*h.sim, 5), 1);
  EXPECT_EQ(v5(*h.sim, 5), 1);
  EXPECT_EQ(h.sim->loadParam(5), 1);
  EXPECT_EQ(read(*h.sim, 5, 9), 4);
  EXPECT_EQ(read(*h.sim, 5, 12), 255);
  EXPECT_EQ(answeringAxes(*h.sim), std::vector<int16_t>{5});
}

TEST_F(RenumberOnCom1, UntilTheExchangeNeitherNumberReachesTheAxis) {
  ASSERT_EQ(renumber(*h.sim, 0, "xs500000000"), 1);
  EXPECT_EQ(q1(*h.sim, 0), 0);
  EXPECT_EQ(q1(*h.sim, 5), 0);
  EXPECT_EQ(v5(*h.sim, 5), 0);
  ASSERT_EQ(h.sim->exchg2Axes(0, 5), 1);
  EXPECT_EQ(q1(*h.sim, 5), 1);
  EXPECT_EQ(q1(*h.sim, 0), 0);
}

TEST_F(RenumberOnCom1, ExchangeWithoutRenumberingLosesTheAxis) {
  ASSERT_EQ(h.sim->exchg2Axes(0, 5), 1);
  EXPECT_EQ(q1(*h.sim, 5), 0);
  EXPECT_EQ(q1(*h.sim, 0), 0);
}

TEST_F(RenumberOnCom1, LowerCaseDigitIsTheSameNumber) {
  ASSERT_EQ(renumber(*h.sim, 0, "xsa00000000"), 1);
  ASSERT_EQ(h.sim->exchg2Axes(0, 10), 1);
  EXPECT_EQ(q1(*h.sim, 10), 1);
}

TEST_F(RenumberOnCom1, RenumberingToTheSameNumberIsAccepted) {
  EXPECT_EQ(renumber(*h.sim, 0, "xs000000000"), 1);
  EXPECT_EQ(h.sim->exchg2Axes(0, 0), 1);
  EXPECT_EQ(q1(*h.sim, 0), 1);
}

TEST_F(RenumberOnCom1, AStoredNumberSurvivesARestartOfTheTool) {
  ASSERT_EQ(renumber(*h.sim, 0, "xs700000000"), 1);
  ASSERT_EQ(h.sim->exchg2Axes(0, 7), 1);
  ASSERT_EQ(v5(*h.sim, 7), 1);
  h.restart();
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(answeringAxes(*h.sim), std::vector<int16_t>{7});
}

TEST_F(RenumberOnCom1, ANumberThatWasNotStoredIsGoneAtTheNextSearch) {
  ASSERT_EQ(renumber(*h.sim, 0, "xs700000000"), 1);
  ASSERT_EQ(h.sim->exchg2Axes(0, 7), 1);
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(answeringAxes(*h.sim), std::vector<int16_t>{0});
}

TEST(Renumber, OntoAnotherPresentAxisIsRefusedAndChangesNothing) {
  SimHarness h(kQuickConfig);
  ASSERT_EQ(h.search("COM2"), 4);
  EXPECT_EQ(renumber(*h.sim, 3, "xsA00000000"), 0);
  EXPECT_EQ(read(*h.sim, 3, 9), 19);
  EXPECT_EQ(read(*h.sim, 10, 9), 6);
  EXPECT_EQ(answeringAxes(*h.sim), (std::vector<int16_t>{3, 10}));
}

TEST(Renumber, RefusedWhileNotConnected) {
  SimHarness h(kQuickConfig);
  EXPECT_EQ(renumber(*h.sim, 0, "xs500000000"), 0);
  EXPECT_EQ(h.sim->exchg2Axes(0, 5), 0);
}

class MalformedRenumber : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedRenumber, IsRefusedAndTheAxisKeepsItsNumber) {
  SimHarness h(kQuickConfig);
  ASSERT_EQ(h.search("COM1"), 4);
  EXPECT_EQ(renumber(*h.sim, 0, GetParam()), 0);
  EXPECT_EQ(q1(*h.sim, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Texts, MalformedRenumber,
                         ::testing::Values("xs5", "xs50000000", "xs5000000000", "XS500000000",
                                           "xsg00000000", "xs500000001", "xs 00000000", ""));

TEST(RenumberTarget, ReadsTheHexDigitOfTheCommand) {
  EXPECT_EQ(renumberTarget("xs300000000"), 3);
  EXPECT_EQ(renumberTarget("xsF00000000"), 15);
  EXPECT_EQ(renumberTarget("xsf00000000"), 15);
  EXPECT_EQ(renumberTarget(nullptr), std::nullopt);
}

}  // namespace
}  // namespace zvntsim::testing
