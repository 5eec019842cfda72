#include "bus/axes_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/case_name.h"
#include "unit/fakes/fake_bus.h"

namespace quorvel {
namespace {

using test::PrintTo;

struct AxesTableCase {
  const char* name;
  AxesTable table;
  bool searchFindsAnAxis;
  std::vector<int32_t> listed;
};

class AxesTableRules : public ::testing::TestWithParam<AxesTableCase> {};

// The search needs an entry of 0; the list takes every entry but -1, so a strange value is
// listed (and counted) but alone is no axis for the search. The entry after F, which the fake
// library sets to 0 as the real one does, is no axis for either.
TEST_P(AxesTableRules, TheSearchNeedsA0AndTheListTakesAllButMinus1) {
  const AxesTableCase& c = GetParam();
  EXPECT_EQ(AnAxisAnswered(c.table), c.searchFindsAnAxis);
  EXPECT_EQ(AxesNotMarkedAbsent(c.table), c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AxesTableRules,
    ::testing::Values(
        AxesTableCase{"NoAxis", test::AxesAnswering({}), false, {}},
        AxesTableCase{"Axes0And5AndF", test::AxesAnswering({0, 5, 15}), true, {0, 5, 15}},
        AxesTableCase{"OnlyAStrangeValue", test::WithEntry(test::AxesAnswering({}), 3, 1), false,
                      {3}},
        AxesTableCase{"AnAxisBesideAStrangeValue",
                      test::WithEntry(test::AxesAnswering({2}), 9, -2), true, {2, 9}}),
    test::CaseName());

}  // namespace
}  // namespace quorvel
