/*
 * Checks the simulator's call log, the text record of the library calls made to it. The tests
 * build a SimHarness from config text, drive the simulated calls through it and compare the log
 * lines with exact expected text, so the wording and order of a line are part of the contract. The
 * last tests skip the harness and check the text helpers that quote strings and format arguments.
 */
#include "call_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_fixture.h"

namespace zvntsim::testing {
namespace {

// Drops the notes, which start with "# ", and keeps the calls in order, so tests need not list
// start-up notes.
std::vector<std::string> callLines(const SimHarness& h) {
  std::vector<std::string> calls;
  for (const std::string& line : h.logLines()) {
    if (!line.starts_with("# ")) calls.push_back(line);
  }
  return calls;
}

TEST(CallLog, OneLinePerCallWithArgumentsResultAndNotes) {
  SimHarness h(kQuickConfig);
  h.search("COM1");
  answeringAxes(*h.sim);
  q1(*h.sim, 0);
  read(*h.sim, 0, 9);
  write(*h.sim, 0, 9, 19);
  write(*h.sim, 0, 9, 3);
  v5(*h.sim, 0);
  h.sim->loadParam(0);
  // After the renumbering and the exchange, axis 0 no longer answers, so the same Q1 that returned
  // 1 above now logs 0 with no-answer.
  renumber(*h.sim, 0, "xs500000000");
  h.sim->exchg2Axes(0, 5);
  q1(*h.sim, 0);
  h.sim->closeZvntBrk();
  EXPECT_EQ(callLines(h), (std::vector<std::string>{
                              "_reopen_zvnt@0 -> 1",
                              "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 1",
                              "_get_zvnt_state@0 -> 4",
                              "_get_axes@4 -> 1 axes=0",
                              "_memcmd_form1@24 \"Q1\" 0 0 0 -> 1",
                              "_read_svmem@12 0 9 -> 1 value=4",
                              "_write_svmem@12 0 9 19 -> 1",
                              "_write_svmem@12 0 9 3 -> 0 bad-value",
                              "_memcmd_form3@24 \"V5\" 0 0 0 -> 1",
                              "_load_param@4 0 -> 1",
                              "_cmd_unform@20 0 1 \"xs500000000\" -> 1",
                              "_exchg_2axes@8 0 5 -> 1",
                              "_memcmd_form1@24 \"Q1\" 0 0 0 -> 0 no-answer",
                              "_close_zvnt_brk@0 -> 1",
                          }));
}

TEST(CallLog, ByDefaultAPollIsLoggedOnlyWhenItsLineChanges) {
  SimHarness h("setup 3 passes\nlog calls.log\n");
  for (int search = 0; search < 2; ++search) {
    h.search("COM1");
    // Repeats the state 4 that ended the search, so it must add no line.
    h.sim->getZvntState();
  }
  // Three passes poll 0/3, 0/3, 1/4; the second pair is dropped. Each poll is compared with the
  // last line of its own function, since the two alternate. The reopen is logged in both searches
  // although its line is the same.
  const std::vector<std::string> oneSearch{
      "_reopen_zvnt@0 -> 1",    "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 0",
      "_get_zvnt_state@0 -> 3", "_init_zvnt_config@24 \"COM1\" 20 3 0 0 -> 1",
      "_get_zvnt_state@0 -> 4",
  };
  std::vector<std::string> twoSearches = oneSearch;
  twoSearches.insert(twoSearches.end(), oneSearch.begin(), oneSearch.end());
  EXPECT_EQ(callLines(h), twoSearches);
}

TEST(CallLog, LogPollsAllLogsEveryPoll) {
  SimHarness h("setup 3 passes\nlog calls.log\nlog-polls all\n");
  h.search("COM1");
  // One reopen, then three set-up calls and three state reads, repeats included.
  EXPECT_EQ(callLines(h).size(), 1u + 3u + 3u);
}

TEST(CallLog, NotesTellWhichConfigWasReadAndWhatWasIgnored) {
  SimHarness h("log calls.log\nsetup 1 fortnight\n");
  EXPECT_EQ(h.logLines(), (std::vector<std::string>{
                              "# started with zvntsim.cfg",
                              "# zvntsim.cfg line 2 ignored (unit is neither ms nor passes: "
                              "\"fortnight\"): setup 1 fortnight",
                          }));
}

TEST(CallLog, IsAppendedToAcrossRestarts) {
  SimHarness h(kQuickConfig);
  h.sim->closeZvntBrk();
  h.restart();
  h.sim->closeZvntBrk();
  EXPECT_EQ(callLines(h),
            (std::vector<std::string>{"_close_zvnt_brk@0 -> 1", "_close_zvnt_brk@0 -> 1"}));
}

TEST(CallLog, IsWrittenOnlyWhenConfigured) {
  SimHarness h("setup 1 passes\n");
  h.search("COM1");
  for (const auto& [name, content] : h.disk.files) EXPECT_FALSE(name.ends_with(".log")) << name;
}

struct QuoteCase {
  const char* text;
  const char* quoted;
  // Prints the expected text because the input may be null.
  friend void PrintTo(const QuoteCase& row, std::ostream* os) { *os << row.quoted; }
};

class QuotedText : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedText, ShowsEveryByteUnambiguously) {
  EXPECT_EQ(quoteText(GetParam().text), GetParam().quoted);
}

// The last text has 64 characters. Null and too-long stand without quotes, so they differ from a
// quoted text of the same letters.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedText,
    ::testing::Values(QuoteCase{"Q1", "\"Q1\""}, QuoteCase{"", "\"\""},
                      QuoteCase{"a\"b\\c", "\"a\\\"b\\\\c\""},
                      QuoteCase{"\x01\xE9", "\"\\x01\\xE9\""}, QuoteCase{nullptr, "null"},
                      QuoteCase{"0123456789012345678901234567890123456789012345678901234567890123",
                                "too-long"}));

TEST(LogArgs, ShowsAValuePointerByItsValue) {
  const int32_t value = -8;
  // Each argument brings its own leading space.
  EXPECT_EQ(LogArgs().number(3).pointee(&value).pointee(nullptr).str(), " 3 -8 null");
}

}  // namespace
}  // namespace zvntsim::testing
