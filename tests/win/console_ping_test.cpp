// End to end: quorvelc ping beside the stand-in ZVNTCOM.DLL, on a healthy bus and on one that
// loses queries as its seeded generator says.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "console/json_text.h"
#include "console_run.h"
#include "program_folder.h"
#include "query_luck.h"
#include "sim_config.h"

namespace quorvel {
namespace {

using test::ConsoleRun;

class ConsolePingTest : public ::testing::Test {
 protected:
  void Install(const std::string& busConfig) { program_.SetBusConfig("setup 40 ms\n" + busConfig); }

  ConsoleRun Run(const std::wstring& arguments) { return runner_.Run(arguments); }

  static nlohmann::json Answer(const ConsoleRun& run) {
    auto object = ParseJsonObject(run.out);
    EXPECT_TRUE(object.has_value()) << run.out << run.err;
    return object.value_or(nlohmann::json::object());
  }

  // `axis` in decimal, as the call log gives it.
  size_t QueriesTo(const std::string& axis) const {
    const std::vector<std::string> calls = program_.Log().CallsWithoutResults();
    return static_cast<size_t>(
        std::count(calls.begin(), calls.end(), "_memcmd_form1@24 \"Q1\" " + axis + " 0 0"));
  }

  // How many of `count` queries the stand-in loses with these lines, drawn as it draws them.
  static uint32_t LostBy(const std::string& habits, int count) {
    zvntsim::QueryLuck luck(zvntsim::parseConfig(habits).config.queries);
    uint32_t lost = 0;
    for (int i = 0; i < count; ++i) {
      lost += luck.draw().lost ? 1u : 0u;
    }
    return lost;
  }

  std::wstring File(const wchar_t* name) const { return program_.Folder().File(name); }

  test::ProgramFolder program_{"setup 40 ms\n", {L"quorvelc.exe"}};
  test::ConsoleRunner runner_{program_.Folder()};
};

TEST_F(ConsolePingTest, AHealthyBusAnswersEveryQueryOfEveryAxisAndLogsALinePerAxis) {
  Install("");
  const ConsoleRun run = Run(L"ping --port COM2 --all --count 12 --json --log ping.jsonl");
  ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
  const nlohmann::json answer = Answer(run);
  ASSERT_EQ(answer["pings"].size(), 2u);
  struct Expected {
    size_t index;
    const char* axis;
    const char* inCallLog;  // the call log gives numbers in decimal
  };
  for (const auto& [index, axis, inCallLog] : {Expected{0, "3", "3"}, Expected{1, "A", "10"}}) {
    const nlohmann::json& ping = answer["pings"][index];
    EXPECT_EQ(ping["axis"], axis);
    EXPECT_EQ(ping["sent"], 12);
    EXPECT_EQ(ping["answered"], 12);
    EXPECT_EQ(ping["outcome"], "answered");
    EXPECT_LE(ping["roundTripMs"]["min"], ping["roundTripMs"]["max"]);
    EXPECT_EQ(QueriesTo(inCallLog), 12u);
  }

  const std::string logged = test::ReadBytes(File(L"ping.jsonl"));
  test::KeepJsonForSchemaCheck("log-line", logged);
  std::istringstream lines(logged);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) {
    const auto object = ParseJsonObject(line);
    ASSERT_TRUE(object.has_value()) << line;
    objects.push_back(*object);
  }
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]["command"], "ping");
  EXPECT_EQ(objects[0]["port"], "COM2");
  EXPECT_EQ(objects[1]["axis"], "A");
  EXPECT_EQ(objects[1]["answered"], 12);
}

TEST_F(ConsolePingTest, ALossyBusIsFlakyByAsManyQueriesAsItsSeededGeneratorLoses) {
  const std::string habits = "lose-queries 25\nseed 7\nquery-time 0-2 ms\n";
  Install("axis COM5 0\n" + habits);
  const uint32_t lost = LostBy(habits, 40);
  ASSERT_GT(lost, 0u);
  ASSERT_LT(lost, 40u);

  const ConsoleRun run = Run(L"ping --port COM5 --axis 0 --count 40 --json --tag SN-7");
  EXPECT_EQ(run.exitCode, 14u) << run.out << run.err;
  const nlohmann::json answer = Answer(run);
  EXPECT_EQ(answer["tag"], "SN-7");
  const nlohmann::json& ping = answer["pings"][0];
  EXPECT_EQ(ping["lost"], lost);
  EXPECT_EQ(ping["answered"], 40 - lost);
  EXPECT_EQ(ping["refused"], nlohmann::json({{"#0301", lost}}));
  EXPECT_EQ(ping["outcome"], "flaky");
  EXPECT_EQ(program_.Log().LinesStartingWith("_memcmd_form1@24 \"Q1\" 0 0 0 -> 0 no-answer lost").size(),
            lost);

  // In a new process the generator starts again: the same queries are lost, said for a person.
  const ConsoleRun text = Run(L"ping --port COM5 --axis 0 --count 40");
  EXPECT_EQ(text.exitCode, 14u) << text.out << text.err;
  EXPECT_NE(text.out.find("40 sent, " + std::to_string(40 - lost) + " answered, " +
                          std::to_string(lost) + " lost"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("refused: #0301 x" + std::to_string(lost)), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(" ms #"), std::string::npos) << text.out;  // the histogram
  EXPECT_NE(text.err.find("is flaky"), std::string::npos) << text.err;
}

TEST_F(ConsolePingTest, AnAxisThatNeverAnswersEndsWithNotAnswering) {
  Install("axis COM5 0\naxis COM5 1\nrefuse _memcmd_form1@24 axis 1\n");
  const ConsoleRun refusing = Run(L"ping --port COM5 --axis 1 --count 3 --json");
  EXPECT_EQ(refusing.exitCode, 4u) << refusing.out << refusing.err;
  EXPECT_EQ(Answer(refusing)["pings"][0]["refused"], nlohmann::json({{"#0301", 3}}));
  EXPECT_EQ(QueriesTo("1"), 3u);

  const ConsoleRun absent = Run(L"ping --port COM5 --axis 7 --count 3 --json");
  EXPECT_EQ(absent.exitCode, 4u) << absent.out << absent.err;
  EXPECT_EQ(Answer(absent)["pings"][0]["outcome"], "not answering");
  EXPECT_EQ(QueriesTo("7"), 0u);

  const ConsoleRun all = Run(L"ping --port COM5 --all --count 2 --json");
  EXPECT_EQ(all.exitCode, 4u) << all.out << all.err;
  EXPECT_EQ(Answer(all)["pings"].size(), 2u);
}

TEST_F(ConsolePingTest, ACountOutOfRangeIsBadUsageAndSendsNothing) {
  Install("");
  for (const wchar_t* count : {L"0", L"100001", L"ten"}) {
    const ConsoleRun run =
        Run(std::wstring(L"ping --port COM1 --axis 0 --json --count ") + count);
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_EQ(Answer(run)["pings"], nlohmann::json::array());
    EXPECT_TRUE(program_.Log().CallsWithoutResults().empty());
  }
}

}  // namespace
}  // namespace quorvel
