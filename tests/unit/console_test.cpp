// The console companion: its command line, its JSON, its backup file and its commands against
// a scripted bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "axis/axis_commands.h"
#include "common/case_name.h"
#include "console/change_record.h"
#include "console/commissioning.h"
#include "console/json_text.h"
#include "unit/fakes/fake_bus.h"
#include "unit/fakes/fake_pump.h"
#include "unit/fakes/fake_serial_ports.h"
#include "unit/source_dir.h"

namespace quorvel {
namespace {

using test::PrintTo;

// A fixed time for settings files that the tests build themselves, so their bytes do not depend on
// the clock. The fixture's utcNow gives 03:00:00 on the same day instead. The text must keep this
// form, because the reader checks the time field: a file whose time is "yesterday" is refused
// further down.
const std::string kWhen = "2026-12-13T00:00:00Z";

// One command line and what the parser should make of it. The words are those after the program
// name. The error is only a part of the expected message, so a case can name the telling words and
// leave the rest of the text free to change.
struct ArgsCase {
  const char* name;
  std::vector<std::wstring> words;
  std::string error;  // empty: accepted
};

class ConsoleArgsTest : public ::testing::TestWithParam<ArgsCase> {};

// An accepted line must leave args filled; a refused one must leave it empty and explain itself in
// error. The parser's message is streamed into the checks, so a case that fails shows what the
// parser said instead of only true or false.
TEST_P(ConsoleArgsTest, AcceptsOrSaysWhatIsWrong) {
  const ConsoleParse parse = ParseConsoleArgs(GetParam().words);
  if (GetParam().error.empty()) {
    EXPECT_TRUE(parse.args.has_value()) << parse.error;
  } else {
    EXPECT_FALSE(parse.args.has_value());
    EXPECT_NE(parse.error.find(GetParam().error), std::string::npos) << parse.error;
  }
}

// The cases sit on both sides of each limit: COM255 passes and COM256 does not, a tag of 64
// characters passes and one of 65 does not, a count of 100000 passes and 100001 does not. The
// delay 2147483648 is one above the largest signed 32-bit value. An option takes the next word as
// its value even if that word looks like an option, so "--port --json" fails as a bad port name
// and not as a missing value. Full-width digits are refused although they look like ordinary ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleArgsTest,
    ::testing::Values(
        ArgsCase{"Ports", {L"ports"}, ""}, ArgsCase{"Help", {L"--help"}, ""},
        ArgsCase{"HelpAfterACommand", {L"set", L"--help"}, ""},
        ArgsCase{"Scan", {L"scan", L"--port", L"COM12"}, ""},
        ArgsCase{"PortInLowerCase", {L"scan", L"--port", L"com3"}, ""},
        ArgsCase{"SetEverything",
                 {L"set", L"--port", L"COM1", L"--axis", L"0", L"--new-axis", L"a", L"--baud",
                  L"57600", L"--delay", L"-5", L"--json", L"--log", L"l.jsonl", L"--timeout", L"5"},
                 ""},
        ArgsCase{"BaudWithUnit",
                 {L"set", L"--port", L"COM1", L"--axis", L"0", L"--baud", L"9600bps"},
                 ""},
        ArgsCase{"NoCommand", {}, "no command"},
        ArgsCase{"UnknownCommand", {L"flash"}, "unknown command \"flash\""},
        ArgsCase{
            "UnknownOption", {L"scan", L"--port", L"COM1", L"--speed", L"1"}, "unknown option"},
        ArgsCase{"OptionWithoutValue", {L"scan", L"--port"}, "needs a value"},
        ArgsCase{"PortHundred", {L"scan", L"--port", L"COM100"}, ""},
        ArgsCase{"Port255", {L"scan", L"--port", L"COM255"}, ""},
        ArgsCase{"PortZero", {L"scan", L"--port", L"COM0"}, "not COM1 to COM255"},
        ArgsCase{"Port256", {L"scan", L"--port", L"COM256"}, "not COM1 to COM255"},
        ArgsCase{"PortLeadingZero", {L"scan", L"--port", L"COM012"}, "not COM1 to COM255"},
        ArgsCase{"PortName", {L"scan", L"--port", L"LPT1"}, "not COM1 to COM255"},
        ArgsCase{"AxisTwoDigits",
                 {L"show", L"--port", L"COM1", L"--axis", L"10"},
                 "one hexadecimal digit"},
        ArgsCase{
            "AxisNotHex", {L"show", L"--port", L"COM1", L"--axis", L"G"}, "one hexadecimal digit"},
        ArgsCase{"AxisFullWidth",
                 {L"show", L"--port", L"COM1", L"--axis", L"\uFF11"},
                 "one hexadecimal digit"},
        ArgsCase{"BaudNotInTable",
                 {L"set", L"--port", L"COM1", L"--axis", L"0", L"--baud", L"4800"},
                 "not one of"},
        ArgsCase{"DelayTooLarge",
                 {L"set", L"--port", L"COM1", L"--axis", L"0", L"--delay", L"2147483648"},
                 "whole number"},
        ArgsCase{"DelayFraction",
                 {L"set", L"--port", L"COM1", L"--axis", L"0", L"--delay", L"2.5"},
                 "whole number"},
        ArgsCase{"DelayWithBlank",
                 {L"set", L"--port", L"COM1", L"--axis", L"0", L"--delay", L" 20"},
                 "whole number"},
        ArgsCase{"SetWithoutChange", {L"set", L"--port", L"COM1", L"--axis", L"0"}, "set needs"},
        ArgsCase{"ShowWithChange",
                 {L"show", L"--port", L"COM1", L"--axis", L"0", L"--baud", L"9600"},
                 "belong to set"},
        ArgsCase{"ShowWithoutAxis", {L"show", L"--port", L"COM1"}, "--axis X is needed"},
        ArgsCase{"ScanWithoutPort", {L"scan"}, "--port COMn is needed"},
        ArgsCase{"BackupWithoutFile",
                 {L"backup", L"--port", L"COM1", L"--axis", L"0"},
                 "--file F is needed"},
        ArgsCase{"PortsWithPort", {L"ports", L"--port", L"COM1"}, "takes no --port"},
        ArgsCase{"TimeoutZero", {L"scan", L"--port", L"COM1", L"--timeout", L"0"}, "seconds"},
        ArgsCase{"StrayWord", {L"scan", L"--port", L"COM1", L"extra"}, "unexpected"},
        ArgsCase{"Trace", {L"scan", L"--port", L"COM1", L"--trace", L"calls.txt"}, ""},
        ArgsCase{"TraceEmpty",
                 {L"scan", L"--port", L"COM1", L"--trace", L""},
                 "--trace needs a file name"},
        ArgsCase{"TraceWithoutFile", {L"scan", L"--port", L"COM1", L"--trace"}, "needs a value"},
        ArgsCase{"Tag", {L"scan", L"--port", L"COM1", L"--tag", L"SN-2026-0042"}, ""},
        ArgsCase{"TagInJapanese", {L"scan", L"--port", L"COM1", L"--tag", L"\u6A5F\u68B0-7"}, ""},
        ArgsCase{"TagOf64", {L"scan", L"--port", L"COM1", L"--tag", std::wstring(64, L'x')}, ""},
        ArgsCase{"TagOf65",
                 {L"scan", L"--port", L"COM1", L"--tag", std::wstring(65, L'x')},
                 "1 to 64 characters"},
        ArgsCase{"TagEmpty", {L"scan", L"--port", L"COM1", L"--tag", L""}, "1 to 64 characters"},
        ArgsCase{"TagWithTab",
                 {L"scan", L"--port", L"COM1", L"--tag", L"SN\t1"},
                 "1 to 64 characters"},
        ArgsCase{"TagWithNewLine",
                 {L"scan", L"--port", L"COM1", L"--tag", L"SN1\r\n"},
                 "1 to 64 characters"},
        ArgsCase{"OptionWithItsValueAfterAnEqualsSign", {L"scan", L"--port=COM3"}, ""},
        ArgsCase{"NegativeDelay",
                 {L"set", L"--port", L"COM1", L"--axis", L"0", L"--delay", L"-20"},
                 ""},
        ArgsCase{"ValueThatLooksLikeAnOption", {L"scan", L"--port", L"--json"}, "not COM1 to COM255"},
        ArgsCase{"OptionOfAnotherCommand",
                 {L"scan", L"--port", L"COM1", L"--file", L"f.json"},
                 "scan takes no --file"},
        ArgsCase{"ShortOption", {L"scan", L"--port", L"COM1", L"-p"}, "unknown option \"-p\""},
        ArgsCase{"LoneSurrogate",
                 {L"backup", L"--port", L"COM1", L"--axis", L"0", L"--file",
                  std::wstring(1, static_cast<wchar_t>(0xD800)) + L".json"},
                 "is not valid text"},
        ArgsCase{"BackupOfAll", {L"backup", L"--port", L"COM2", L"--all", L"--file", L"m"}, ""},
        ArgsCase{"CheckOfOne", {L"check", L"--port", L"COM2", L"--axis", L"3", L"--file", L"m"}, ""},
        ArgsCase{"AxisAndAll",
                 {L"restore", L"--port", L"COM2", L"--axis", L"3", L"--all", L"--file", L"m"},
                 "do not go together"},
        ArgsCase{"NeitherAxisNorAll", {L"check", L"--port", L"COM2", L"--file", L"m"},
                 "--axis X or --all is needed"},
        ArgsCase{"AllOfAShow", {L"show", L"--port", L"COM2", L"--all"}, "show takes no --all"},
        ArgsCase{"CheckWithAChange",
                 {L"check", L"--port", L"COM2", L"--all", L"--file", L"m", L"--delay", L"3"},
                 "belong to set"},
        ArgsCase{"HelpOnAnUnknownCommand", {L"help", L"flash"}, "unknown command \"flash\""},
        ArgsCase{"Version", {L"version"}, ""},
        ArgsCase{"VersionAsAnOption", {L"--version", L"--json"}, ""},
        ArgsCase{"VersionWithPort", {L"version", L"--port", L"COM1"}, "version takes no --port"},
        ArgsCase{"VersionAsAnOptionAfterACommand",
                 {L"scan", L"--port", L"COM1", L"--version"},
                 "unknown option \"--version\""},
        ArgsCase{"PingOfOne", {L"ping", L"--port", L"COM1", L"--axis", L"0"}, ""},
        ArgsCase{"PingOfAllAsOftenAsAllowed",
                 {L"ping", L"--port", L"COM1", L"--all", L"--count", L"100000"},
                 ""},
        ArgsCase{"PingNeedsAnAxis", {L"ping", L"--port", L"COM1"}, "--axis X or --all is needed"},
        ArgsCase{"PingOfNone",
                 {L"ping", L"--port", L"COM1", L"--all", L"--count", L"0"},
                 "count \"0\" is not a whole number from 1 to 100000"},
        ArgsCase{"PingTooOften",
                 {L"ping", L"--port", L"COM1", L"--all", L"--count", L"100001"},
                 "from 1 to 100000"},
        ArgsCase{"PingCountNotANumber",
                 {L"ping", L"--port", L"COM1", L"--all", L"--count", L"1e3"},
                 "from 1 to 100000"},
        ArgsCase{"CountOfAnotherCommand",
                 {L"scan", L"--port", L"COM1", L"--count", L"3"},
                 "scan takes no --count"},
        ArgsCase{"TagWithDelete",
                 {L"scan", L"--port", L"COM1", L"--tag", L"SN\x7F"},
                 "1 to 64 characters"}),
    test::CaseName());

// Typed text becomes numbers here: axis b becomes 11, +20 becomes 20, and com12 comes out in upper
// case. The new axis is kept twice, as the number 10 and as the digit exactly as typed, so a
// lower-case a stays lower case in newAxisDigit.
TEST(ConsoleArgs, ValuesComeOutInTheFormTheBusNeeds) {
  const ConsoleParse parse =
      ParseConsoleArgs({L"set", L"--port", L"com12", L"--axis", L"b", L"--new-axis", L"a",
                        L"--baud", L"14400", L"--delay", L"+20", L"--timeout", L"7"});
  ASSERT_TRUE(parse.args.has_value()) << parse.error;
  EXPECT_EQ(parse.args->port.Name(), "COM12");
  EXPECT_EQ(parse.args->axis, 11);
  EXPECT_EQ(parse.args->newAxis, 10);
  EXPECT_EQ(parse.args->newAxisDigit, 'a');
  EXPECT_EQ(parse.args->baudCode, 17);  // the code, not the list index
  EXPECT_EQ(parse.args->delay, 20);
  EXPECT_EQ(parse.args->timeoutSeconds, 7u);
}

// The name stays wide text and is not converted on the way. Without --trace the field is an empty
// string, which is how the absence of the option is told from its presence.
TEST(ConsoleArgs, TheTraceFileIsKeptAsTyped) {
  const ConsoleParse parse =
      ParseConsoleArgs({L"show", L"--port", L"COM1", L"--axis", L"0", L"--trace", L"\u6A5F.log"});
  ASSERT_TRUE(parse.args.has_value()) << parse.error;
  EXPECT_EQ(parse.args->traceFile, L"\u6A5F.log");
  EXPECT_TRUE(ParseConsoleArgs({L"scan", L"--port", L"COM1"}).args->traceFile.empty());
}

// A refused line still fills command and json beside the empty args, so the caller can give its
// refusal in the form the user asked for and under the right command. The set line lacks both an
// axis and a change, yet "set" is reported. With an unknown command the field stays empty, but
// json is still read.
TEST(ConsoleArgs, TheCommandIsKnownEvenWhenTheRestIsWrong) {
  const ConsoleParse bad = ParseConsoleArgs({L"set", L"--port", L"COM1", L"--json"});
  EXPECT_FALSE(bad.args.has_value());
  EXPECT_EQ(bad.command, "set");
  EXPECT_TRUE(bad.json);
  const ConsoleParse unknown = ParseConsoleArgs({L"flash", L"--json"});
  EXPECT_EQ(unknown.command, "");
  EXPECT_TRUE(unknown.json);
}

// When an option is given twice the later one wins: COM1 is replaced by COM2 here. The file name
// keeps its non-Latin character and its "1e5" part, which must not be read as a number.
TEST(ConsoleArgs, AValueIsTakenAsTypedWhateverItLooksLike) {
  // A file name in another script, a name that looks like a number, the last of two.
  const ConsoleParse parse =
      ParseConsoleArgs({L"backup", L"--port", L"COM1", L"--axis", L"0", L"--file",
                        L"\u8EF8-1e5.json", L"--port", L"COM2"});
  ASSERT_TRUE(parse.args.has_value()) << parse.error;
  EXPECT_EQ(parse.args->file, L"\u8EF8-1e5.json");
  EXPECT_EQ(parse.args->port.Name(), "COM2");
}

// Each command's help names the command and lists exactly the options it takes; the overview
// lists every command.
TEST(ConsoleArgs, EachCommandHasAHelpOfItsOwn) {
  // A command line asking for help, the command that help must be about, texts that must appear in
  // it and texts that must not. The last list holds options which belong to other commands, so a
  // help text that simply printed every option would fail.
  struct HelpCase {
    std::vector<std::wstring> words;
    ConsoleVerb topic;
    std::vector<std::string> listed;
    std::vector<std::string> notListed;
  };
  const std::vector<HelpCase> cases = {
      {{L"set", L"--help"}, ConsoleVerb::Set, {"quorvelc set", "--baud BPS", "--new-axis"},
       {"--file"}},
      {{L"help", L"backup"}, ConsoleVerb::Backup, {"quorvelc backup", "--file F"}, {"--baud"}},
      {{L"ports", L"--help", L"--json"}, ConsoleVerb::Ports, {"quorvelc ports", "--json"},
       {"--port", "--timeout"}},
      {{L"help", L"version"}, ConsoleVerb::Version, {"quorvelc version", "--json", "--tag"},
       {"--port", "--timeout"}},
      {{L"ping", L"--help"}, ConsoleVerb::Ping,
       {"quorvelc ping", "--count N", "--all", "--log F", "performance counter"},
       {"--file", "--baud"}},
  };
  for (const HelpCase& c : cases) {
    const ConsoleParse parse = ParseConsoleArgs(c.words);
    ASSERT_TRUE(parse.args.has_value()) << parse.error;
    // Both spellings, "set --help" and "help set", lead to the verb Help with the command moved
    // into helpTopic. The command itself therefore does not run, and options it would need, such
    // as --port, may be left out.
    EXPECT_EQ(parse.args->verb, ConsoleVerb::Help);
    ASSERT_EQ(parse.args->helpTopic, c.topic);
    const std::string help = ConsoleHelp(parse.args->helpTopic);
    for (const std::string& text : c.listed) {
      EXPECT_NE(help.find(text), std::string::npos) << text << " in\n" << help;
    }
    // These options are searched for in the whole text, so even a passing mention of one in the
    // prose of a command's help makes the case fail.
    for (const std::string& text : c.notListed) {
      EXPECT_EQ(help.find(text), std::string::npos) << text << " in\n" << help;
    }
  }
  const std::string overview = ConsoleHelp();
  for (const char* command : {"ports", "scan", "show", "set", "backup", "restore", "version"}) {
    EXPECT_NE(overview.find(std::string("quorvelc ") + command), std::string::npos) << command;
  }
}

// The tag leaves the parser as UTF-8, whatever the width of wchar_t. U+6A5F takes three bytes, E6
// A9 9F, and U+1F600 takes four, F0 9F 98 80. Where wchar_t has 16 bits the second character
// arrives as a surrogate pair, which must be joined into one code point first and not encoded as
// two halves.
TEST(ConsoleArgs, ATagIsKeptAsUtf8) {
  const ConsoleParse parse =
      ParseConsoleArgs({L"scan", L"--port", L"COM1", L"--tag", L"\u6A5F-\U0001F600"});
  ASSERT_TRUE(parse.args.has_value()) << parse.error;
  EXPECT_EQ(parse.args->tag, "\xE6\xA9\x9F-\xF0\x9F\x98\x80");
}

// The tag is read before anything else, so that even an answer to a wrong command line names
// the unit; after an equals sign it may begin with a dash.
TEST(ConsoleArgs, TheTagIsReadWhateverElseIsWrong) {
  // Whether the line is accepted and which tag was read are separate results. A line can be
  // refused, for its port COM0 for example, and still have to deliver the tag SN-77.
  struct TagCase {
    std::vector<std::wstring> words;
    bool accepted;
    std::string tag;
  };
  // Only the first equals sign parts the option from its value, so "--tag=A=B" gives "A=B".
  // Written as a separate word, a value that begins with dashes is refused for the tag and leaves
  // it empty, while the form with the equals sign accepts the same text.
  const std::vector<TagCase> cases = {
      {{L"scan", L"--port", L"COM1", L"--tag=-A1"}, true, "-A1"},
      {{L"scan", L"--port", L"COM1", L"--tag=--json"}, true, "--json"},
      {{L"scan", L"--port", L"COM1", L"--tag=A=B"}, true, "A=B"},
      {{L"scan", L"--tag", L"SN-77", L"--port", L"COM0"}, false, "SN-77"},
      {{L"set", L"--tag", L"SN-77", L"--port", L"COM1", L"--axis", L"0"}, false, "SN-77"},
      {{L"show", L"--port", L"COM1", L"--tag", L"SN-77", L"--speed", L"9"}, false, "SN-77"},
      {{L"flash", L"--tag", L"SN-77"}, false, "SN-77"},
      {{L"scan", L"--port", L"COM1", L"--tag", L"A", L"--tag", L"B"}, true, "B"},
      // No tag where there is none to read.
      {{L"scan", L"--port", L"COM1", L"--tag"}, false, ""},
      {{L"scan", L"--port", L"COM0", L"--tag", L"--json"}, false, ""},
      {{L"scan", L"--port", L"COM1", L"--tag", L"a\tb"}, false, ""},
  };
  for (const TagCase& c : cases) {
    const ConsoleParse parse = ParseConsoleArgs(c.words);
    EXPECT_EQ(parse.args.has_value(), c.accepted) << parse.error;
    // The tag beside args is compared in every case, since it is the one an error answer uses. The
    // copy inside args exists only for an accepted line, hence the condition below; the two must
    // agree.
    EXPECT_EQ(parse.tag, c.tag);
    if (parse.args) {
      EXPECT_EQ(parse.args->tag, c.tag);
    }
  }
}

// The file options are checked in pairs, by their text and by what the system says of them.
TEST(FileOptions, TwoOptionsNamingOneFileAreRefusedByName) {
  // Three file names and the pair expected to be refused. An empty name means that the option was
  // not given.
  struct FilesCase {
    std::wstring file, log, trace;
    const char* refused;  // the two options named, or null
  };
  // Two empty names do not count as one file: in the case with only m.json, both log and trace are
  // empty and nothing is refused. The case with three names where the first and last match shows
  // that pairs which are not neighbours are compared too.
  const std::vector<FilesCase> cases = {
      {L"m.json", L"m.json", L"", "--file and --log"},
      {L"m.json", L"", L"m.json", "--file and --trace"},
      {L"", L"l.txt", L"l.txt", "--log and --trace"},
      {L"m.json", L"l.txt", L"m.json", "--file and --trace"},
      {L"m.json", L"l.txt", L"t.txt", nullptr},
      {L"m.json", L"", L"", nullptr},
      // Another name for one file: here, the same name in another case.
      {L"m.json", L"M.JSON", L"", "--file and --log"},
      {L"m.json", L"l.txt", L"L.TXT", "--log and --trace"},
  };
  // Stands in for the system's own answer to whether two names mean one file. It ignores case, so
  // M.JSON and m.json are one. The form of std::equal with four iterators also compares lengths,
  // so a name that is only the beginning of another does not match and nothing is read past the
  // end of the shorter one.
  const SameFileTest anyCase = [](const std::wstring& a, const std::wstring& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) {
                        return std::towlower(static_cast<wint_t>(x)) ==
                               std::towlower(static_cast<wint_t>(y));
                      });
  };
  for (const FilesCase& c : cases) {
    // The arguments are filled by hand and not parsed, which keeps this test on the comparison
    // alone; the command line these names would come from plays no part.
    ConsoleArgs args;
    args.file = c.file;
    args.logFile = c.log;
    args.traceFile = c.trace;
    const auto refused = FileNamedTwice(args, anyCase);
    if (c.refused == nullptr) {
      // Streaming *refused is allowed although it may be empty: the right-hand side of a gtest
      // check is evaluated only when the check fails, and this one fails only when there is a
      // value.
      EXPECT_FALSE(refused.has_value()) << *refused;
    } else {
      ASSERT_TRUE(refused.has_value()) << c.refused;
      // A search with rfind from position 0 can match only at the start, so this asks whether the
      // message begins with the two option names in the expected order.
      EXPECT_EQ(refused->rfind(std::string(c.refused) + " name the same file", 0), 0u)
          << *refused;
    }
  }
}

// The table kExitCodes is the one source, and the help has to show each row as a space, the code,
// two spaces, the meaning and a line end. Changing that layout in the help breaks this test even
// if all the words stay.
TEST(ExitCodes, EveryCodeIsDistinctAndTheHelpListsEachWithItsMeaning) {
  const std::string help = ConsoleHelp();
  std::set<int> seen;
  for (const ExitCodeRow& row : kExitCodes) {
    // The insertion reports false in second when the code is already in the set, so two rows
    // sharing a number are caught at the later one.
    EXPECT_TRUE(seen.insert(row.code).second) << row.code;
    EXPECT_GE(row.code, 0);
    // A POSIX shell sees only the low eight bits of an exit status. A code of 256 would arrive
    // there as 0, which is the code for success.
    EXPECT_LE(row.code, 255);
    EXPECT_NE(help.find(" " + std::to_string(row.code) + "  " + row.meaning + "\n"),
              std::string::npos)
        << row.code;
  }
}

#if !defined(_WIN32)
// The README's table of exit codes is what the program returns: the same codes, the same words.
TEST(ExitCodes, TheReadmeTableIsTheProgramsTable) {
  std::ifstream file(test::SourcePath("README.md"));
  ASSERT_TRUE(file.good());
  // Maps keep the rows ordered by code, so the README may list them in another order than the
  // program does; only the pairs of code and meaning are compared.
  std::map<int, std::string> readme;
  // Matches a row such as "| 0 | some words |" and captures the code and the meaning. The header
  // and the line of dashes do not match because their first cell holds no digits.
  const std::regex tableRow(R"(^\| (\d+) \| (.*) \|$)");
  bool inTable = false;
  for (std::string line; std::getline(file, line);) {
    std::smatch m;
    if (line.rfind("| Exit code | Meaning |", 0) == 0) {
      inTable = true;
    } else if (inTable && std::regex_match(line, m, tableRow)) {
      // Backticks are Markdown only and the program's texts do not have them, so they are taken
      // out before the comparison.
      readme[std::stoi(m[1])] = std::regex_replace(m[2].str(), std::regex("`"), "");
    } else if (inTable && line.rfind("|--", 0) != 0) {
      // The first line that is neither a row nor the line of dashes ends the table. Without this,
      // rows of a later README table that also start with a number would be taken for exit codes.
      inTable = false;
    }
  }
  std::map<int, std::string> program;
  for (const ExitCodeRow& row : kExitCodes) {
    program[row.code] = row.meaning;
  }
  EXPECT_EQ(readme, program);
}

// What --help says is logged is what the README says.
TEST(ConsoleHelp, TheReadmeAndTheHelpSayTheSameOfWhatIsLogged) {
  std::ifstream file(test::SourcePath("README.md"));
  const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each run of blanks and line ends becomes one space, so the README may be wrapped anywhere
  // without breaking the searches below.
  const std::string flat = std::regex_replace(readme, std::regex(R"(\s+)"), " ");
  const std::string said = "one JSON line per change tried, whatever its outcome";
  // The blank followed by a plus sign allows any number of spaces between the option and its text,
  // which leaves the column width of the help free. The sentence is put into the expression
  // unescaped; a full stop or a bracket added to it would then have a meaning of its own there.
  EXPECT_TRUE(std::regex_search(ConsoleHelp(), std::regex("--log F +append " + said)))
      << ConsoleHelp();
  EXPECT_NE(flat.find("--log F (append " + said + ")"), std::string::npos);
  EXPECT_NE(flat.find("appends one line per change tried, whatever its outcome"),
            std::string::npos);
}

// The README shows the station script as it is in its file, less its comments.
TEST(StationScript, TheReadmeShowsTheFileThatTheTestsRun) {
  // Binary mode keeps the carriage returns that the loop checks. Each line has to end in CR LF;
  // getline removes the LF and the test removes the CR, so what is compared with the README has
  // plain line ends.
  std::ifstream script(test::SourcePath("docs/examples/station.cmd"), std::ios::binary);
  ASSERT_TRUE(script.good());
  std::string expected;
  for (std::string line; std::getline(script, line);) {
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << "cmd wants CRLF: " << line;
    line.pop_back();
    // Lines that begin with "rem" in lower case are the script's comments and are left out of the
    // README. A comment written as REM would stay in the expected text and make the comparison
    // fail.
    if (line.rfind("rem", 0) != 0) {
      expected += line + "\n";
    }
  }
  std::ifstream readme(test::SourcePath("README.md"));
  std::string shown;
  bool inBlock = false;
  for (std::string line; std::getline(readme, line);) {
    // The block is found by its first line, not by its fence, and that line belongs to the text
    // compared. The closing fence ends the reading. If the README has no such line, shown stays
    // empty and the comparison fails.
    if (line == "@echo off") {
      inBlock = true;
    }
    if (inBlock && line == "```") {
      break;
    }
    if (inBlock) {
      shown += line + "\n";
    }
  }
  EXPECT_EQ(shown, expected);
}
#endif

// A text and the port name it should give, in upper case; no value means that the text is refused.
struct PortCase {
  const char* name;
  std::wstring text;
  std::optional<std::string> port;
};

class ComPortText : public ::testing::TestWithParam<PortCase> {};

TEST_P(ComPortText, NamesCom1ToCom255WithoutLeadingZerosInUpperCase) {
  const std::optional<ComPort> port = ComPort::FromName(GetParam().text);
  // This has to stop the test when it fails: the lines below read the expected name as soon as a
  // port was parsed, and only the equality checked here makes sure that there is one.
  ASSERT_EQ(port.has_value(), GetParam().port.has_value());
  if (port) {
    EXPECT_EQ(port->Name(), *GetParam().port);
    EXPECT_EQ(test::Narrow(port->WideName()), *GetParam().port);
    // The number is compared with the digits after "COM", so COM42 must give 42. A port whose name
    // is right and whose number is wrong would otherwise go unnoticed.
    EXPECT_EQ(port->number, std::stoi(GetParam().port->substr(3)));
  }
}

// Exactly one spelling apart from letter case is accepted for each port, so COM1 passes while
// COM01, COM+1 and "COM1 " do not. The number 4294967297 is 2 to the power of 32 plus 1:
// arithmetic in 32 bits would turn it into 1 and accept it as COM1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortText,
    ::testing::Values(
        PortCase{"One", L"COM1", "COM1"}, PortCase{"LowerCase", L"com9", "COM9"},
        PortCase{"MixedCase", L"cOm42", "COM42"}, PortCase{"Ninetynine", L"COM99", "COM99"},
        PortCase{"Hundred", L"COM100", "COM100"}, PortCase{"TwoHundred", L"com200", "COM200"},
        PortCase{"Highest", L"COM255", "COM255"}, PortCase{"Zero", L"COM0", std::nullopt},
        PortCase{"ZeroZero", L"COM00", std::nullopt},
        PortCase{"LeadingZero", L"COM01", std::nullopt},
        PortCase{"LeadingZeroThreeDigits", L"COM012", std::nullopt},
        PortCase{"LeadingZeroBeforeHighest", L"COM0255", std::nullopt},
        PortCase{"AboveHighest", L"COM256", std::nullopt},
        PortCase{"ThreeNines", L"COM999", std::nullopt},
        PortCase{"FourDigits", L"COM1000", std::nullopt},
        PortCase{"Wraps32Bits", L"COM4294967297", std::nullopt},
        PortCase{"NoNumber", L"COM", std::nullopt}, PortCase{"Minus", L"COM-1", std::nullopt},
        PortCase{"Plus", L"COM+1", std::nullopt}, PortCase{"TrailingBlank", L"COM1 ", std::nullopt},
        PortCase{"InnerBlank", L"COM 1", std::nullopt},
        PortCase{"FullWidthDigit", L"COM\uFF12\uFF15\uFF15", std::nullopt},
        PortCase{"DevicePath", L"\\\\.\\COM12", std::nullopt},
        PortCase{"Colon", L"COM1:", std::nullopt}, PortCase{"Other", L"LPT1", std::nullopt},
        PortCase{"Empty", L"", std::nullopt}),
    test::CaseName());

// A text and whether it is to be read at all; the values themselves are checked by the tests that
// follow.
struct JsonCase {
  const char* name;
  std::string text;
  bool valid;
};

class FlatJsonTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(FlatJsonTest, ReadsOnlyOneFlatObject) {
  EXPECT_EQ(ParseFlatJson(GetParam().text).has_value(), GetParam().valid);
}

// Valid here means one object whose values are texts, whole numbers, true, false or null. The
// number 12345678901234567890 is refused because it exceeds the largest signed 64-bit value,
// 9223372036854775807, although it would fit without a sign. A repeated key is refused instead of
// letting one of the two values win. A byte order mark and blanks around the object are allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlatJsonTest,
    ::testing::Values(
        JsonCase{"Empty", "{}", true},
        JsonCase{"Values", R"( {"a":"x\n\u00e9","b":-12,"c":true,"d":null} )", true},
        JsonCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\":1}", true}, JsonCase{"Nothing", "", false},
        JsonCase{"Nested", R"({"a":{"b":1}})", false}, JsonCase{"Array", R"({"a":[1]})", false},
        JsonCase{"Fraction", R"({"a":1.5})", false}, JsonCase{"LeadingZero", R"({"a":01})", false},
        JsonCase{"HugeNumber", R"({"a":12345678901234567890})", false},
        JsonCase{"RepeatedKey", R"({"a":1,"a":2})", false},
        JsonCase{"TrailingComma", R"({"a":1,})", false},
        JsonCase{"TextAfter", R"({"a":1} x)", false}, JsonCase{"Unterminated", R"({"a":"x)", false},
        JsonCase{"BadEscapeThenWord", R"({"a":"\qtrue})", false},
        JsonCase{"LoneSurrogate", R"({"a":"\ud800"})", false},
        JsonCase{"ControlInString", "{\"a\":\"x\x01\"}", false},
        JsonCase{"CutEscape", R"({"a":"\u00)", false}),
    test::CaseName());

// The text holds the characters that need escaping: a quote, a backslash, a line end and a control
// character. Reading back with std::get also checks the type, since it throws if the number came
// back as anything other than int64_t.
TEST(Json, WrittenTextIsReadBackAsWritten) {
  const std::string text = JsonText({{"q", "a\"b\\c\n\x01"}, {"n", int64_t{-7}}});
  const auto object = ParseFlatJson(text);
  ASSERT_TRUE(object.has_value()) << text;
  EXPECT_EQ(std::get<std::string>(object->at("q")), "a\"b\\c\n\x01");
  EXPECT_EQ(std::get<int64_t>(object->at("n")), -7);
}

// A change's entry and its line on the screen come from one record: a renumbering's numbers
// as texts, a value never read back as null.
TEST(ChangeRecord, EntryAndLineSayTheSame) {
  // A renumbering holds its old, new and read-back axis as hexadecimal digits in text form, so the
  // JSON shows "A" in quotes while axis itself is the number 10. The line for the screen carries
  // the same quotes.
  ChangeRecord renumbered;
  renumbered.axis = 10;
  renumbered.setting = "axis";
  renumbered.old = "3";
  renumbered.written = "A";
  renumbered.readBack = "A";
  renumbered.outcome = "verified";
  EXPECT_EQ(JsonText(ChangeFields(renumbered)),
            R"({"axis":"A","setting":"axis","old":"3","new":"A","readBack":"A",)"
            R"("outcome":"verified"})");
  EXPECT_EQ(ChangeLine(renumbered), R"(axis of axis A: "3" -> "A", read back "A": verified)");

  // readBack is deliberately not set: a refused write leaves nothing to read. It has to show as
  // null in both forms, and not as 0, which would be a possible delay.
  ChangeRecord refused;
  refused.axis = 0;
  refused.setting = "responseDelay";
  refused.old = -5;
  refused.written = 20;
  refused.outcome = "refused #0222";
  EXPECT_EQ(JsonText(ChangeFields(refused)),
            R"({"axis":"0","setting":"responseDelay","old":-5,"new":20,"readBack":null,)"
            R"("outcome":"refused #0222"})");
  EXPECT_EQ(ChangeLine(refused), "responseDelay of axis 0: -5 -> 20, read back null: refused #0222");
}

// The writer and the reader are tested as a pair. Axis 10 with code 19 and delay -5 goes through
// the text and must come back unchanged. The machine's axes are handed over as 10 and 3 and must
// come back as 3 and 10, and Find gives a null pointer for an axis that the file does not hold.
TEST(SettingsFile, ReadsBothVersionsAsWrittenAndAMachineInNumberOrder) {
  std::string why;
  const auto one = ParseSettingsFile(BackupText({10, 19, -5}, "COM1", "2026-12-13T00:00:00Z"), why);
  ASSERT_TRUE(one.has_value()) << why;
  EXPECT_EQ(one->version, kAxisFileVersion);
  ASSERT_EQ(one->axes.size(), 1u);
  EXPECT_EQ(one->axes[0].axis, 10);
  EXPECT_EQ(one->axes[0].baudCode, 19);
  EXPECT_EQ(one->axes[0].responseDelay, -5);

  const auto machine = ParseSettingsFile(
      MachineText({{10, 19, -5}, {3, 4, 255}}, "COM2", "2026-12-13T00:00:00Z"), why);
  ASSERT_TRUE(machine.has_value()) << why;
  EXPECT_EQ(machine->version, kMachineFileVersion);
  ASSERT_EQ(machine->axes.size(), 2u);
  EXPECT_EQ(machine->axes[0].axis, 3);
  EXPECT_EQ(machine->axes[0].responseDelay, 255);
  EXPECT_EQ(machine->axes[1].axis, 10);
  EXPECT_EQ(machine->Find(10)->baudCode, 19);
  EXPECT_EQ(machine->Find(4), nullptr);
}

// Files as quorvelc has always written them, byte for byte.
TEST(SettingsFile, ReadsEveryFileEarlierVersionsWrote) {
  // These texts are written out and not made by BackupText or MachineText, so a change to the
  // writer cannot hide that the reader no longer takes older files. They include the smallest
  // 32-bit delay, -2147483648, the highest port, COM255, and a version 2 file with two axes.
  const char* written[] = {
      R"({"format":"quorvel-axis-settings","version":1,"axis":"0","baudCode":19,"responseDelay":20,"baudRate":57600,"port":"COM1","time":"2026-12-13T03:59:31Z"})"
      "\n",
      R"({"format":"quorvel-axis-settings","version":1,"axis":"F","baudCode":4,"responseDelay":-2147483648,"baudRate":9600,"port":"COM255","time":"2026-12-13T03:59:31Z"})"
      "\n",
      R"({"format":"quorvel-axis-settings","version":2,"axes":[{"axis":"3","baudCode":4,"responseDelay":255,"baudRate":9600},{"axis":"A","baudCode":19,"responseDelay":20,"baudRate":57600}],"port":"COM2","time":"2026-12-13T03:59:31Z"})"
      "\n",
  };
  for (const char* text : written) {
    std::string why;
    EXPECT_TRUE(ParseSettingsFile(text, why).has_value()) << text << why;
  }
}

TEST(SettingsFile, RefusesOtherFilesWithAReason) {
  // The two prefixes open an object and leave it unclosed after a comma; each case adds its
  // remaining fields and the closing brace. This way a case shows only what is wrong with it.
  const std::string v1 = R"({"format":"quorvel-axis-settings","version":1,)";
  const std::string v2 = R"({"format":"quorvel-axis-settings","version":2,)";
  // Each file is paired with a part of the reason it must be refused for, so that it cannot pass
  // by being refused for something else. The delay 2147483648 is one above the 32-bit range. Code
  // 19 goes with 57600 bps and code 4 with 9600, so a file that pairs 19 with 9600 contradicts
  // itself. A field repeated inside one axis counts as broken JSON, as it does at the top level.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"format":"other","version":1,"axis":"0","baudCode":19,"responseDelay":20})", "format"},
      {R"({"format":"quorvel-axis-settings","version":3,"axis":"0","baudCode":19,"responseDelay":20})",
       "version"},
      {R"({"format":"quorvel-axis-settings","version":1.0,"axis":"0","baudCode":19,"responseDelay":20})",
       "version"},
      {v1 + R"("axis":"G","baudCode":19,"responseDelay":20})", "axis"},
      {v1 + R"("axis":"0","baudCode":3,"responseDelay":20})", "baud-rate code"},
      {v1 + R"("axis":"0","baudCode":19,"responseDelay":2147483648})", "response delay"},
      {v1 + R"("axis":"0","baudCode":19})", "response delay"},
      {v1 + R"("axis":"0","baudCode":19,"responseDelay":20,"axes":[]})", "one flat object"},
      {v2 + R"("axes":[]})", "1 to 16 axes"},
      {v2 + R"("axis":"0","baudCode":19,"responseDelay":20})", "1 to 16 axes"},
      {v2 + R"("axes":[{"axis":"1","baudCode":19,"responseDelay":20},)"
            R"({"axis":"1","baudCode":4,"responseDelay":0}]})",
       "axis 1 twice"},
      {v2 + R"("axes":[{"axis":"1","baudCode":19,"responseDelay":20},)"
            R"({"axis":"2","baudCode":19,"responseDelay":20,"responseDelay":21}]})",
       "not one JSON object"},
      {v2 + R"("axes":[{"axis":"1","baudCode":19,"responseDelay":20},)"
            R"({"axis":"2","baudCode":99,"responseDelay":20}]})",
       "baud-rate code of the table for axis 2"},
      {v2 + R"("axes":[{"axis":"1","baudCode":19,"responseDelay":[20]}]})",
       "not one flat object"},
      {"not json", "not one JSON object"},
      // What the schema refuses, the reader refuses.
      {v1 + R"("axis":"a","baudCode":19,"responseDelay":20})", "upper case"},
      {v2 + R"("axes":[{"axis":"c","baudCode":19,"responseDelay":20}]})", "upper case"},
      {v1 + R"("axis":"0","baudCode":19,"responseDelay":20,"baudRate":9600})",
       "baud rate that is not the rate of its code 19 (57600) for axis 0"},
      {v2 + R"("axes":[{"axis":"1","baudCode":4,"responseDelay":20,"baudRate":57600}]})",
       "baud rate that is not the rate of its code 4 (9600) for axis 1"},
      {v1 + R"("axis":"0","baudCode":19,"responseDelay":20,"baudRate":null})", "baud rate"},
      {v1 + R"("axis":"0","baudCode":19,"responseDelay":20,"speed":1})", "field \"speed\""},
      {v2 + R"("axes":[{"axis":"1","baudCode":4,"responseDelay":20,"port":"COM1"}]})",
       "field \"port\""},
      {v2 + R"("axes":[{"axis":"1","baudCode":4,"responseDelay":20}],"axis":"1"})",
       "field \"axis\""},
      {v1 + R"("axis":"0","baudCode":19,"responseDelay":20,"port":"com1"})", "port"},
      {v2 + R"("axes":[{"axis":"1","baudCode":4,"responseDelay":20}],"port":7})", "port"},
      {v1 + R"("axis":"0","baudCode":19,"responseDelay":20,"time":"yesterday"})", "time"},
  };
  for (const auto& [file, reason] : refused) {
    std::string why;
    EXPECT_FALSE(ParseSettingsFile(file, why).has_value()) << file;
    EXPECT_NE(why.find(reason), std::string::npos) << file << ": " << why;
  }
}

// A bus with one axis, 0, holding 9600 bps and 255 ms, unless a test says otherwise.
class CommissioningTest : public ::testing::Test {
 protected:
  // The callbacks capture this and read the members when they are called, so a test may change
  // logOpens_, files_ or a whole callback after construction and before Run. gtest builds a new
  // fixture for each test, so logs, files and bus memory do not leak from one to the next. Nothing
  // real is opened: files_ stands for the disk and log_ for the log.
  CommissioningTest() {
    bus_.axesTables = {test::AxesAnswering({0})};
    bus_.memory[0][kAddressBaudCode] = 4;
    bus_.memory[0][kAddressResponseDelay] = 255;
    platform_.openLog = [this](const std::wstring&) { return logOpens_; };
    platform_.appendLog = [this](const std::string& line) {
      log_.push_back(line);
      return LogWrite::Written;
    };
    platform_.readFile = [this](const std::wstring& path, std::string& bytes) {
      const auto found = files_.find(path);
      // A name that was never stored fails like a missing file and leaves bytes as it was.
      if (found == files_.end()) {
        return false;
      }
      bytes = found->second;
      return true;
    };
    platform_.writeFile = [this](const std::wstring& path, const std::string& bytes) {
      files_[path] = bytes;
      return true;
    };
    platform_.utcNow = [] { return std::string("2026-12-13T03:00:00Z"); };
    platform_.host = "STATION-3";
  }

  // Every object and log line starts with the command, the computer and the program's version.
  static std::string WithoutHeader(const std::string& line, const std::string& command) {
    // The expression checks the three leading fields and then serves to cut them off. The version
    // may be any three numbers joined by dots, so raising it does not break the tests. From
    // {"command":"set","host":"STATION-3","version":"1.2.3","time":... the rest becomes
    // {"time":... with the opening brace put back. If the header does not match, nothing is cut
    // and the comparison in the caller fails as well.
    const std::regex header("^\\{\"command\":\"" + command +
                            "\",\"host\":\"STATION-3\",\"version\":\"\\d+\\.\\d+\\.\\d+\",");
    EXPECT_TRUE(std::regex_search(line, header)) << line;
    return "{" + std::regex_replace(line, header, "");
  }

  // Adds --json and sends the words through the real parser, so each test covers the way from the
  // command line to the answer. The words are taken by value, which leaves shared constants such
  // as kSetBaud unchanged. The parse check is an EXPECT because gtest's ASSERT works only in
  // functions returning void; on failure an empty result is returned.
  ConsoleResult Run(std::vector<std::wstring> words) {
    words.insert(words.end(), {L"--json"});
    const ConsoleParse parse = ParseConsoleArgs(words);
    EXPECT_TRUE(parse.args.has_value()) << parse.error;
    return parse.args ? RunConsoleCommand(*parse.args, &bus_.Api(), pump_, platform_)
                      : ConsoleResult{};
  }

  // The output's one JSON object.
  static FlatJson Fields(const ConsoleResult& result) {
    // The lists ("axes", "changes") are taken out to read the rest flat.
    const std::string out =
        std::regex_replace(result.out, std::regex(R"(,"[A-Za-z]+":\[[^\]]*\])"), "");
    const auto object = ParseFlatJson(out);
    EXPECT_TRUE(object.has_value()) << result.out;
    return object.value_or(FlatJson{});
  }

  // The journal from the first call after the search.
  test::Journal AfterSearch() const {
    // Everything up to and including the first get_axes is dropped, because how many calls the
    // search makes is not what these tests are about. A second get_axes follows in a normal run,
    // which is why the expected journals begin with one. With no get_axes at all the result is
    // empty.
    test::Journal calls = bus_.calls;
    const auto first = std::find(calls.begin(), calls.end(), "get_axes");
    return first == calls.end() ? test::Journal{} : test::Journal(first + 1, calls.end());
  }

  // Keeps the journal of calls in order, the init calls, and a memory for each axis that writes
  // change and reads return. It outlasts a single Run, so a backup and a later restore in one test
  // see the same units.
  test::FakeBus bus_;
  test::FakePump pump_;
  // What the command gets from the computer around it. stopRequested, startTrace, sameFile,
  // traceNotWritten and ports are left at their defaults here; a test that needs one sets it
  // before Run.
  ConsolePlatform platform_;
  bool logOpens_ = true;
  std::vector<std::string> log_;
  std::map<std::wstring, std::string> files_;
};

// Address 9 holds the baud-rate code and address 12 the delay. Each change goes through the same
// steps before the next begins: write, V5, load_param, then a read of both addresses. The value
// judged is therefore one read after load_param and not the one just sent. 57600 bps goes out as
// code 19. Each change also leaves its own log line, with the value held before it.
TEST_F(CommissioningTest, SetWritesStoresReadsBackAndVerifiesEachChangeInOrder) {
  const ConsoleResult result = Run({L"set", L"--port", L"COM1", L"--axis", L"0", L"--baud",
                                    L"57600", L"--delay", L"20", L"--log", L"line3.jsonl"});
  EXPECT_EQ(result.exitCode, exit_code::kDone) << result.out;
  EXPECT_EQ(
      AfterSearch(),
      (test::Journal{"get_axes", "memcmd_form1 Q1 0", "read_svmem 0 9", "read_svmem 0 12",
                     "write_svmem 0 9 19", "memcmd_form3 V5 0", "load_param 0", "read_svmem 0 9",
                     "read_svmem 0 12", "write_svmem 0 12 20", "memcmd_form3 V5 0", "load_param 0",
                     "read_svmem 0 9", "read_svmem 0 12", "close_zvnt_brk"}));
  const FlatJson fields = Fields(result);
  EXPECT_EQ(std::get<int64_t>(fields.at("exitCode")), 0);
  EXPECT_EQ(std::get<int64_t>(fields.at("baudCode")), 19);
  EXPECT_EQ(std::get<int64_t>(fields.at("responseDelay")), 20);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(WithoutHeader(log_[0], "set"),
            R"({"time":"2026-12-13T03:00:00Z","port":"COM1","axis":"0","setting":"baudCode",)"
            R"("old":4,"new":19,"readBack":19,"outcome":"verified"})");
  EXPECT_EQ(WithoutHeader(log_[1], "set"),
            R"({"time":"2026-12-13T03:00:00Z","port":"COM1","axis":"0","setting":"responseDelay",)"
            R"("old":255,"new":20,"readBack":20,"outcome":"verified"})");
}

TEST_F(CommissioningTest, RenumberingComesFirstAndIsVerifiedByAQueryUnderTheNewNumber) {
  const ConsoleResult result =
      Run({L"set", L"--port", L"COM1", L"--axis", L"0", L"--new-axis", L"a", L"--delay", L"7"});
  EXPECT_EQ(result.exitCode, exit_code::kDone) << result.out;
  const test::Journal calls = AfterSearch();
  // The four calls skipped are get_axes, the query and the two reads under the old number. The
  // nine taken run from cmd_unform to the delay write. After exchg_2axes every call uses 10, so
  // the delay written last goes to axis 10 and not to axis 0, as the command line named it.
  const test::Journal renumbering(calls.begin() + 4, calls.begin() + 13);
  EXPECT_EQ(renumbering,
            (test::Journal{"cmd_unform 0 1 xsa00000000", "exchg_2axes 0 10", "memcmd_form3 V5 10",
                           "memcmd_form3 V5 10", "load_param 10", "read_svmem 10 9",
                           "read_svmem 10 12", "memcmd_form1 Q1 10", "write_svmem 10 12 7"}));
  EXPECT_EQ(std::get<std::string>(Fields(result).at("newAxis")), "A");
}

// A command, the way its bus is made to fail, and how the run must end. lastCall shows that
// nothing more was sent after the failure, apart from closing the bus.
struct FailureCase {
  const char* name;
  std::vector<std::wstring> words;
  std::function<void(test::FakeBus&)> arrange;
  int exitCode;
  std::string fault;     // empty: none
  std::string lastCall;  // the last call before the bus is closed
};

class CommissioningFailureTest : public CommissioningTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CommissioningFailureTest, StopsAtTheFirstFailureWithItsExitCodeAndClosesTheBus) {
  const FailureCase& c = GetParam();
  c.arrange(bus_);
  const ConsoleResult result = Run(c.words);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
  // The exit code must be the same in the JSON as in the result, since a script may read either
  // one. A failure without a fault code of its own gives null for fault and not an empty text.
  const FlatJson fields = Fields(result);
  EXPECT_EQ(std::get<int64_t>(fields.at("exitCode")), c.exitCode);
  EXPECT_FALSE(std::get<bool>(fields.at("ok")));
  if (c.fault.empty()) {
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(fields.at("fault")));
  } else {
    EXPECT_EQ(std::get<std::string>(fields.at("fault")), c.fault);
  }
  // At least two calls are needed, because the check below looks at the one before the last.
  ASSERT_GE(bus_.calls.size(), 2u);
  EXPECT_EQ(bus_.calls.back(), "close_zvnt_brk");
  EXPECT_EQ(bus_.calls[bus_.calls.size() - 2], c.lastCall);
}

// Two changes in one command, baud rate first. A failure in the first must keep the second from
// being sent, and a failure in the second must come after a finished first.
const std::vector<std::wstring> kSetBaud = {L"set",    L"--port", L"COM1",    L"--axis", L"0",
                                            L"--baud", L"57600",  L"--delay", L"20"};

// A number given to Refuse picks one occurrence of the call: with 2, the first V5 stores the baud
// rate and the second, which belongs to the delay, is refused with #0221 instead of #0211. Both
// cases of a value not kept end on the same read, because reading back always covers both
// addresses. A refused query under the new number counts as not kept rather than refused. With
// axes 3 and 10 answering, the renumbering stops after the reads and before cmd_unform.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommissioningFailureTest,
    ::testing::Values(
        FailureCase{"NoConnection", kSetBaud,
                    [](test::FakeBus& bus) { bus.states = {kZvntStateNoConnection}; },
                    exit_code::kNoConnection, "", "reopen_zvnt"},
        FailureCase{"SearchBoundReached", kSetBaud,
                    [](test::FakeBus& bus) {
                      bus.initReadyAt = 0;
                      bus.states = {0};
                    },
                    exit_code::kNoConnection, "", "reopen_zvnt"},
        FailureCase{"ConnectedButNothingAnswers",
                    {L"scan", L"--port", L"COM3"},
                    [](test::FakeBus& bus) { bus.axesTables = {test::AxesAnswering({})}; },
                    exit_code::kNoAnswer,
                    "",
                    "get_axes"},
        FailureCase{"AxisNotAnswering",
                    {L"show", L"--port", L"COM1", L"--axis", L"3"},
                    [](test::FakeBus&) {},
                    exit_code::kNoAnswer,
                    "",
                    "get_axes"},
        FailureCase{"QueryRefused", kSetBaud,
                    [](test::FakeBus& bus) { bus.Refuse("memcmd_form1 Q1 0"); },
                    exit_code::kRefused, "#0301", "memcmd_form1 Q1 0"},
        FailureCase{"BaudWriteRefused", kSetBaud,
                    [](test::FakeBus& bus) { bus.Refuse("write_svmem 0 9"); }, exit_code::kRefused,
                    "#0213", "write_svmem 0 9 19"},
        FailureCase{"BaudStoreRefused", kSetBaud,
                    [](test::FakeBus& bus) { bus.Refuse("memcmd_form3 V5 0"); },
                    exit_code::kRefused, "#0211", "memcmd_form3 V5 0"},
        FailureCase{"DelayWriteRefused", kSetBaud,
                    [](test::FakeBus& bus) { bus.Refuse("write_svmem 0 12"); }, exit_code::kRefused,
                    "#0222", "write_svmem 0 12 20"},
        FailureCase{"DelayStoreRefused", kSetBaud,
                    [](test::FakeBus& bus) { bus.Refuse("memcmd_form3 V5 0", 2); },
                    exit_code::kRefused, "#0221", "memcmd_form3 V5 0"},
        FailureCase{"ReadBackFails", kSetBaud,
                    [](test::FakeBus& bus) { bus.Refuse("load_param 0"); }, exit_code::kRefused, "",
                    "load_param 0"},
        FailureCase{"BaudNotKept", kSetBaud,
                    [](test::FakeBus& bus) { bus.addressesNotKept = {kAddressBaudCode}; },
                    exit_code::kNotKept, "", "read_svmem 0 12"},
        FailureCase{"DelayNotKept", kSetBaud,
                    [](test::FakeBus& bus) { bus.addressesNotKept = {kAddressResponseDelay}; },
                    exit_code::kNotKept, "", "read_svmem 0 12"},
        FailureCase{"RenumberStoreRefused",
                    {L"set", L"--port", L"COM1", L"--axis", L"0", L"--new-axis", L"5"},
                    [](test::FakeBus& bus) { bus.Refuse("memcmd_form3 V5 5", 2); },
                    exit_code::kRefused,
                    "#0201",
                    "memcmd_form3 V5 5"},
        FailureCase{"RenumberNotKept",
                    {L"set", L"--port", L"COM1", L"--axis", L"0", L"--new-axis", L"5"},
                    [](test::FakeBus& bus) { bus.Refuse("memcmd_form1 Q1 5"); },
                    exit_code::kNotKept,
                    "",
                    "memcmd_form1 Q1 5"},
        FailureCase{"RenumberingWithTwoAxes",
                    {L"set", L"--port", L"COM1", L"--axis", L"3", L"--new-axis", L"5"},
                    [](test::FakeBus& bus) {
                      bus.axesTables = {test::AxesAnswering({3, 10})};
                    },
                    exit_code::kSeveralAxes,
                    "",
                    "read_svmem 3 12"}),
    test::CaseName());

// Pairs a failed search with what the serial port says when it is tried afterwards. The reason
// goes to scripts and the message to people, so both are checked.
struct ReasonCase {
  const char* name;
  std::vector<std::wstring> words;
  std::function<void(test::FakeBus&)> arrange;
  std::vector<PortCheck> opens;  // what opening the port finds, look after look
  int exitCode;
  std::string reason;   // in the JSON, with what follows it
  std::string message;  // the error, whole: it says what the reason says
  int looks;            // how often the port is opened to tell why, after the library let it go
};

class SearchReasonTest : public CommissioningTest,
                         public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(SearchReasonTest, SaysWhyTheSearchFoundNoAxis) {
  const ReasonCase& c = GetParam();
  // The port fake writes into the bus's journal, so one list shows the order of calls to both. It
  // lives only in this test body, and the pointer in platform_ is used only by the Run below.
  test::FakeSerialPorts ports;
  ports.opens = c.opens;
  ports.journal = &bus_.calls;
  platform_.ports = &ports;
  c.arrange(bus_);
  const ConsoleResult result = Run(c.words);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
  // The reason text of a case includes its closing quote, so no-port cannot match a longer reason
  // that starts the same way.
  EXPECT_NE(result.out.find(R"("reason":")" + c.reason), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(R"("error":")" + c.message + "\""), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "quorvelc: " + c.message + "\n");
  const auto tried = std::find(bus_.calls.begin(), bus_.calls.end(), "try_open COM5");
  EXPECT_EQ(std::count(bus_.calls.begin(), bus_.calls.end(), "try_open COM5"), c.looks);
  // The attempts to open the port must be the last entries of the journal, one after the other,
  // directly after close_zvnt_brk. While the library still held the port, an attempt would find it
  // in use by this very program. When no attempt was made, find returns the end and there is
  // nothing to compare.
  if (tried != bus_.calls.end()) {
    EXPECT_EQ(tried + c.looks, bus_.calls.end());
    EXPECT_EQ(*(tried - 1), "close_zvnt_brk");
  }
}

const std::vector<std::wstring> kScan5 = {L"scan", L"--port", L"COM5"};
const std::vector<std::wstring> kShow5 = {L"show", L"--port", L"COM5", L"--axis", L"0"};
void NoConnection(test::FakeBus& bus) { bus.states = {kZvntStateNoConnection}; }
// The state never leaves 0, so the search runs until its own bound, unlike NoConnection, where the
// library itself reports the failure.
void NeverReady(test::FakeBus& bus) {
  bus.initReadyAt = 0;
  bus.states = {0};
}
// A default result means that the port could be opened. The cause then has to lie with the bus and
// not with the port.
const PortCheck kOpens{};
const PortCheck kHeld{PortAccess::InUse, 5, {}};

// When fewer results are listed than looks are made, the last one is repeated: kHeld stands once
// in a case that looks 21 times. In PortLetGoLate the port is held three times and opens at the
// fourth look, so looking stops there and the answer is no-bus. Once the bus is connected the port
// is not tried at all; in NoAxis the port fake says Missing, and this must not show in the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchReasonTest,
    ::testing::Values(
        ReasonCase{"NoSuchPort", kScan5, NoConnection, {{PortAccess::Missing, 2, {}}},
                   exit_code::kNoConnection, R"(no-port")",
                   "no connection on COM5: this PC has no COM5", 1},
        // Looked at every 50 ms for a second: at 0, 50, ... 1000 ms.
        ReasonCase{"PortInUse", kScan5, NoConnection, {kHeld}, exit_code::kNoConnection,
                   R"(port-in-use")", "no connection on COM5: COM5 is in use by another program",
                   21},
        ReasonCase{"PortLetGoLate", kScan5, NoConnection, {kHeld, kHeld, kHeld, kOpens},
                   exit_code::kNoConnection, R"(no-bus")",
                   "no connection on COM5: the bus library could not set up the bus on it", 4},
        ReasonCase{"NoBus", kScan5, NoConnection, {kOpens}, exit_code::kNoConnection,
                   R"(no-bus")",
                   "no connection on COM5: the bus library could not set up the bus on it", 1},
        ReasonCase{"PortError", kScan5, NoConnection,
                   {{PortAccess::Failed, 121, L"The semaphore timeout period has expired"}},
                   exit_code::kNoConnection, R"(port-error","portError":121)",
                   "no connection on COM5: COM5 could not be opened (Windows error 121: The "
                   "semaphore timeout period has expired)",
                   1},
        ReasonCase{"TimedOut", kScan5, NeverReady, {kOpens}, exit_code::kNoConnection,
                   R"(timed-out")", "the bus on COM5 was still setting up after 30 s", 1},
        // The search's bound reached with the port held: both say the port, not the bound.
        ReasonCase{"TimedOutWhileHeld", kScan5, NeverReady, {kHeld}, exit_code::kNoConnection,
                   R"(port-in-use")", "no connection on COM5: COM5 is in use by another program",
                   21},
        ReasonCase{"NoAxis", kScan5,
                   [](test::FakeBus& bus) { bus.axesTables = {test::AxesAnswering({})}; },
                   {{PortAccess::Missing, 2, {}}}, exit_code::kNoAnswer, R"(no-axis")",
                   "the bus on COM5 is connected but no axis answers", 0},
        ReasonCase{"NoAxisForShow", kShow5,
                   [](test::FakeBus& bus) { bus.axesTables = {test::AxesAnswering({})}; },
                   {kOpens}, exit_code::kNoAnswer, R"(no-axis")",
                   "axis 0 does not answer on COM5", 0},
        ReasonCase{"FoundThenQueryRefused", kShow5,
                   [](test::FakeBus& bus) { bus.Refuse("memcmd_form1 Q1 0"); }, {kOpens},
                   exit_code::kRefused, R"(query-refused")",
                   "axis 0 did not accept the query (#0301)", 0},
        ReasonCase{"FoundThenNotRead", kShow5,
                   [](test::FakeBus& bus) { bus.Refuse("read_svmem 0 12"); }, {kOpens},
                   exit_code::kRefused, R"(read-back-failed")",
                   "the settings of axis 0 could not be read", 0}),
    test::CaseName());

// Axis 7 is missing while 0 and 3 answer, so the exit code is the one for no answer, but the
// reason field is left out entirely. It is kept for a search that failed, or for an axis that was
// found and then could not be queried or read.
TEST_F(CommissioningTest, AnAnswerAfterAGoodSearchHasNoReason) {
  bus_.axesTables = {test::AxesAnswering({0, 3})};
  // Other axes answer: the search did its part.
  const ConsoleResult result = Run({L"show", L"--port", L"COM1", L"--axis", L"7"});
  EXPECT_EQ(result.exitCode, exit_code::kNoAnswer) << result.out;
  EXPECT_EQ(result.out.find("\"reason\""), std::string::npos) << result.out;
}

// The log is opened before the bus is initialised. In the other order a unit could be changed with
// no record of it. Both journals are checked, since init calls are kept apart from the other
// calls.
TEST_F(CommissioningTest, ALogThatCannotBeOpenedStopsBeforeAnythingIsSent) {
  logOpens_ = false;
  const ConsoleResult result =
      Run({L"set", L"--port", L"COM1", L"--axis", L"0", L"--delay", L"20", L"--log", L"x"});
  EXPECT_EQ(result.exitCode, exit_code::kUsage);
  EXPECT_TRUE(bus_.calls.empty());
  EXPECT_TRUE(bus_.initCalls.empty());
}

// The file names axis 2, but its settings go to the axis on the command line: 7 ends with code 19
// and delay 33. The backup reaches the restore through files_, so this also checks that what one
// writes the other can read.
TEST_F(CommissioningTest, BackupOfOneAxisRestoresOntoAnother) {
  bus_.axesTables = {test::AxesAnswering({2, 7})};
  bus_.memory[2] = {{kAddressBaudCode, 19}, {kAddressResponseDelay, 33}};
  bus_.memory[7] = {{kAddressBaudCode, 4}, {kAddressResponseDelay, 255}};
  ASSERT_EQ(Run({L"backup", L"--port", L"COM1", L"--axis", L"2", L"--file", L"a2.json"}).exitCode,
            exit_code::kDone);
  const ConsoleResult restore =
      Run({L"restore", L"--port", L"COM1", L"--axis", L"7", L"--file", L"a2.json"});
  EXPECT_EQ(restore.exitCode, exit_code::kDone) << restore.out;
  EXPECT_EQ(bus_.memory[7][kAddressBaudCode], 19);
  EXPECT_EQ(bus_.memory[7][kAddressResponseDelay], 33);
}

// A machine of three axes, each holding settings of its own.
class MachineTest : public CommissioningTest {
 protected:
  // Runs after the base constructor and replaces its table of answering axes, so axis 0 no longer
  // answers. The codes and delays differ from axis to axis, which lets a mix-up between axes show
  // in the values.
  MachineTest() {
    bus_.axesTables = {test::AxesAnswering({2, 7, 12})};
    bus_.memory[2] = {{kAddressBaudCode, 19}, {kAddressResponseDelay, 33}};
    bus_.memory[7] = {{kAddressBaudCode, 4}, {kAddressResponseDelay, 255}};
    bus_.memory[12] = {{kAddressBaudCode, 20}, {kAddressResponseDelay, -1}};
  }

  // Calls that could change a unit: a write, "V5", a renumbering.
  int Changing() const {
    // Counts by the start of each call and so for any axis. V5 goes out as memcmd_form3, while the
    // query Q1 goes out as memcmd_form1 and is not counted.
    return static_cast<int>(std::count_if(bus_.calls.begin(), bus_.calls.end(), [](const auto& c) {
      return c.rfind("write_svmem", 0) == 0 || c.rfind("memcmd_form3", 0) == 0 ||
             c.rfind("cmd_unform", 0) == 0 || c.rfind("exchg_2axes", 0) == 0;
    }));
  }
};

// Each axis is queried and read completely before the next, in rising order, all within one
// connection. Axis 12 appears as C in the answer, and its code 20 is shown beside its rate,
// 115200.
TEST_F(MachineTest, BackupOfAllReadsEachAxisInOrderIntoOneFileAndChangesNothing) {
  const ConsoleResult result =
      Run({L"backup", L"--port", L"COM2", L"--all", L"--file", L"machine.json"});
  ASSERT_EQ(result.exitCode, exit_code::kDone) << result.out;
  EXPECT_EQ(Changing(), 0);
  EXPECT_EQ(AfterSearch(),
            (test::Journal{"get_axes", "memcmd_form1 Q1 2", "read_svmem 2 9", "read_svmem 2 12",
                           "memcmd_form1 Q1 7", "read_svmem 7 9", "read_svmem 7 12",
                           "memcmd_form1 Q1 12", "read_svmem 12 9", "read_svmem 12 12",
                           "close_zvnt_brk"}));
  std::string why;
  const auto file = ParseSettingsFile(files_[L"machine.json"], why);
  ASSERT_TRUE(file.has_value()) << why << files_[L"machine.json"];
  EXPECT_EQ(file->version, kMachineFileVersion);
  ASSERT_EQ(file->axes.size(), 3u);
  EXPECT_EQ(file->Find(12)->baudCode, 20);
  EXPECT_EQ(file->Find(12)->responseDelay, -1);
  EXPECT_NE(result.out.find(R"({"axis":"C","baudCode":20,"baudRate":115200,"responseDelay":-1})"),
            std::string::npos)
      << result.out;
}

// The refusal comes at axis 7, when axis 2 has already been read. No file must exist afterwards:
// one with a single axis in it could later be taken for a backup of the whole machine.
TEST_F(MachineTest, BackupOfAllWritesNoFileWhenOneAxisCannotBeRead) {
  bus_.Refuse("read_svmem 7 12");
  const ConsoleResult result =
      Run({L"backup", L"--port", L"COM2", L"--all", L"--file", L"machine.json"});
  EXPECT_EQ(result.exitCode, exit_code::kRefused) << result.out;
  EXPECT_EQ(files_.count(L"machine.json"), 0u);
}

// The axes that both sides hold are restored and the rest only listed. The file has 2, 7 and 9,
// the bus 2, 7 and 12: so 2 and 7 are written, 9 is reported as not answering, and C as not in the
// file with its settings untouched. The exit code is kAxesDiffer although each write succeeded, so
// a script can tell this from a complete restore.
TEST_F(MachineTest, RestoreOfAllGoesAxisByAxisAndListsWhatOnlyOneSideHolds) {
  // The file's axis 9 is gone from the bus; the bus's axis C is not in the file.
  files_[L"m.json"] = MachineText({{7, 18, 40}, {2, 5, 10}, {9, 6, 1}}, "COM2", kWhen);
  const ConsoleResult result =
      Run({L"restore", L"--port", L"COM2", L"--all", L"--file", L"m.json"});
  EXPECT_EQ(result.exitCode, exit_code::kAxesDiffer) << result.out;
  EXPECT_EQ(bus_.memory[2][kAddressBaudCode], 5);
  EXPECT_EQ(bus_.memory[2][kAddressResponseDelay], 10);
  EXPECT_EQ(bus_.memory[7][kAddressBaudCode], 18);
  EXPECT_EQ(bus_.memory[7][kAddressResponseDelay], 40);
  EXPECT_EQ(bus_.memory[12][kAddressBaudCode], 20);
  // Axis 2 is done before axis 7 is touched.
  const auto& calls = bus_.calls;
  // Searching backwards finds the last delay write to axis 2. base() of a reverse iterator points
  // one past the element it stands for, so the first distance below is the position of that call
  // plus one.
  const auto lastOf2 = std::find(calls.rbegin(), calls.rend(), "write_svmem 2 12 10");
  const auto firstOf7 = std::find(calls.begin(), calls.end(), "write_svmem 7 9 18");
  ASSERT_NE(lastOf2, calls.rend());
  ASSERT_NE(firstOf7, calls.end());
  EXPECT_LT(std::distance(calls.begin(), lastOf2.base()), std::distance(calls.begin(), firstOf7));
  for (const char* part : {R"("restored":["2","7"])", R"("notAnswering":["9"])",
                           R"("notInFile":["C"])", R"({"axis":"7","setting":"responseDelay")"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
  }
}

// Axis 7 is left half done: its baud code 18 is already stored when the delay is refused. It is
// therefore missing from restored, yet its changes are listed, so that the operator can see its
// state. Axis 12 does not even get a query.
TEST_F(MachineTest, RestoreOfAllStopsAtTheFirstFailedChangeAndReportsWhatWasDone) {
  files_[L"m.json"] = MachineText({{2, 5, 10}, {7, 18, 40}, {12, 20, -1}}, "COM2", kWhen);
  bus_.Refuse("write_svmem 7 12");
  const ConsoleResult result =
      Run({L"restore", L"--port", L"COM2", L"--all", L"--file", L"m.json"});
  EXPECT_EQ(result.exitCode, exit_code::kRefused) << result.out;
  EXPECT_EQ(bus_.memory[7][kAddressBaudCode], 18);
  EXPECT_EQ(std::count(bus_.calls.begin(), bus_.calls.end(), "memcmd_form1 Q1 12"), 0);
  EXPECT_NE(result.out.find(R"("restored":["2"])"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(R"({"axis":"7","setting":"responseDelay","old":255,"new":40,)"
                            R"("readBack":null,"outcome":"refused #0222"})"),
            std::string::npos)
      << result.out;
}

TEST_F(MachineTest, RestoreOfOneAxisTakesItsOwnEntryFromAMachineFile) {
  files_[L"m.json"] = MachineText({{2, 5, 10}, {7, 18, 40}}, "COM2", kWhen);
  EXPECT_EQ(Run({L"restore", L"--port", L"COM2", L"--axis", L"7", L"--file", L"m.json"}).exitCode,
            exit_code::kDone);
  EXPECT_EQ(bus_.memory[7][kAddressBaudCode], 18);
  EXPECT_EQ(bus_.memory[7][kAddressResponseDelay], 40);
  EXPECT_EQ(bus_.memory[2][kAddressBaudCode], 19);

  // Clearing the journal separates the second run from the first, so the check for no calls speaks
  // only of the refused restore. The file is searched for axis C before the bus is used, and the
  // message lists the axes that it does hold.
  bus_.calls.clear();
  const ConsoleResult missing =
      Run({L"restore", L"--port", L"COM2", L"--axis", L"C", L"--file", L"m.json"});
  EXPECT_EQ(missing.exitCode, exit_code::kUsage) << missing.out;
  EXPECT_NE(missing.err.find("holds no axis C (it holds 2 7)"), std::string::npos) << missing.err;
  EXPECT_TRUE(bus_.calls.empty());
}

// A settings file, the command that compares it with the bus, and texts expected in the answer.
// Including the closing bracket of a list in such a text also rules out further entries in it.
struct CheckCase {
  const char* name;
  std::vector<std::wstring> words;
  std::string file;
  int exitCode;
  std::vector<std::string> inOutput;
};

class MachineCheckTest : public MachineTest, public ::testing::WithParamInterface<CheckCase> {};

// Whatever it finds, check reads and never writes, stores or renumbers.
TEST_P(MachineCheckTest, ComparesWithTheFileAndChangesNothing) {
  const CheckCase& c = GetParam();
  files_[L"f.json"] = c.file;
  const ConsoleResult result = Run(c.words);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
  EXPECT_EQ(Changing(), 0) << ::testing::PrintToString(bus_.calls);
  // A check that finds differences must close the bus just like one that finds none.
  EXPECT_EQ(bus_.calls.back(), "close_zvnt_brk");
  for (const std::string& part : c.inOutput) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
  }
}

// Equal to what MachineTest puts into the bus, and to be changed together with it. It uses kWhen,
// which is defined earlier in the same source file and so is initialised first.
const std::string kMachineAsItIs = MachineText({{2, 19, 33}, {7, 4, 255}, {12, 20, -1}}, "COM2", kWhen);

// Differences in settings and missing axes are separate lists but share one exit code: with axis 9
// gone, differences is empty and the result is still kDiffers. For a single axis only its own
// entry counts; axis 7 also differs in that file, 0 against 255, and is not reported. A file of
// one axis may be checked against another axis, here the file of 0 against 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineCheckTest,
    ::testing::Values(
        CheckCase{"AllMatch",
                  {L"check", L"--port", L"COM2", L"--all", L"--file", L"f.json"},
                  kMachineAsItIs,
                  exit_code::kDone,
                  {R"("differences":[])", R"("checked":["2","7","C"])"}},
        CheckCase{"OneDifference",
                  {L"check", L"--port", L"COM2", L"--all", L"--file", L"f.json"},
                  MachineText({{2, 19, 33}, {7, 4, 250}, {12, 20, -1}}, "COM2", kWhen),
                  exit_code::kDiffers,
                  {R"("differences":[{"axis":"7","setting":"responseDelay","file":250,"held":255}])"}},
        CheckCase{"AnAxisOfTheFileNoLongerAnswers",
                  {L"check", L"--port", L"COM2", L"--all", L"--file", L"f.json"},
                  MachineText({{2, 19, 33}, {7, 4, 255}, {9, 4, 0}, {12, 20, -1}}, "COM2", kWhen),
                  exit_code::kDiffers,
                  {R"("notAnswering":["9"])", R"("notInFile":[])", R"("differences":[])"}},
        CheckCase{"OneAxisAgainstItsEntry",
                  {L"check", L"--port", L"COM2", L"--axis", L"2", L"--file", L"f.json"},
                  MachineText({{2, 5, 33}, {7, 4, 0}}, "COM2", kWhen),
                  exit_code::kDiffers,
                  {R"("differences":[{"axis":"2","setting":"baudCode","file":5,"held":19}])"}},
        CheckCase{"OneAxisAgainstAOneAxisFile",
                  {L"check", L"--port", L"COM2", L"--axis", L"7", L"--file", L"f.json"},
                  BackupText({0, 4, 255}, "COM1", kWhen),
                  exit_code::kDone,
                  {R"("checked":["7"])"}}),
    test::CaseName());

// A value the unit holds whatever is written to it, and how each command must judge that.
struct KeptCase {
  const char* name;
  std::vector<std::wstring> words;
  int32_t held;  // what axis 0 holds at its baud-rate address, before and after any write
  int exitCode;
  std::vector<std::string> inOutput;
};

class KeptTest : public CommissioningTest, public ::testing::WithParamInterface<KeptCase> {};

// set, restore and check judge a value by the same rule: the whole 32-bit value, never the last
// two hex digits the window's list goes by.
TEST_P(KeptTest, AValueIsKeptOnlyWhenTheWholeValueIsHeld) {
  const KeptCase& c = GetParam();
  bus_.memory[0][kAddressBaudCode] = c.held;
  // Writes to this address now have no lasting effect, so set and restore read back the held value
  // from the case and not the code 19 they sent. The delay in the file, 255, is the one axis 0
  // already holds, so only the baud rate can decide the outcome.
  bus_.addressesNotKept = {kAddressBaudCode};
  files_[L"f.json"] = BackupText({0, 19, 255}, "COM1", "2026-12-13T00:00:00Z");
  const ConsoleResult result = Run(c.words);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.out;
  for (const std::string& part : c.inOutput) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part << " in " << result.out;
  }
}

const std::vector<std::wstring> kSetTo57600 = {L"set", L"--port", L"COM1", L"--axis", L"0",
                                               L"--baud", L"57600"};
const std::vector<std::wstring> kRestoreF = {L"restore", L"--port", L"COM1", L"--axis", L"0",
                                             L"--file", L"f.json"};
const std::vector<std::wstring> kCheckF = {L"check", L"--port", L"COM1", L"--axis", L"0",
                                           L"--file", L"f.json"};

// 0x113 is 275, that is 256 + 19, and its low byte 0x13 equals the code 19. The value -237 is
// 0xFFFFFF13 in 32 bits and ends in the same byte. Comparing only two hex digits would accept both
// as 57600 bps; comparing the whole value reports them as not kept. When 19 itself is held the
// change counts as verified, since only the value read back matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptTest,
    ::testing::Values(
        KeptCase{"SetHeldTheCode", kSetTo57600, 19, exit_code::kDone,
                 {R"("readBack":19,"outcome":"verified")"}},
        KeptCase{"SetHeldTheCodeInTheLowByteOnly", kSetTo57600, 0x113, exit_code::kNotKept,
                 {R"("readBack":275,"outcome":"not kept")", "code 275 (not a rate of the table)"}},
        KeptCase{"RestoreHeldTheCodeInTheLowByteOnly", kRestoreF, 0x113, exit_code::kNotKept,
                 {R"("readBack":275,"outcome":"not kept")"}},
        KeptCase{"RestoreHeldANegativeCode", kRestoreF, -237, exit_code::kNotKept,
                 {R"("readBack":-237,"outcome":"not kept")"}},
        KeptCase{"CheckHeldTheCode", kCheckF, 19, exit_code::kDone, {R"("differences":[])"}},
        KeptCase{"CheckHeldTheCodeInTheLowByteOnly", kCheckF, 0x113, exit_code::kDiffers,
                 {R"({"axis":"0","setting":"baudCode","file":19,"held":275})"}}),
    test::CaseName());

// The file is read and checked before the connection, so an unknown version costs nothing on the
// bus and counts as bad usage.
TEST_F(CommissioningTest, AMalformedBackupStopsBeforeAnythingIsSent) {
  files_[L"bad.json"] = R"({"format":"quorvel-axis-settings","version":9})";
  const ConsoleResult result =
      Run({L"restore", L"--port", L"COM1", L"--axis", L"0", L"--file", L"bad.json"});
  EXPECT_EQ(result.exitCode, exit_code::kUsage);
  EXPECT_TRUE(bus_.calls.empty());
}

// Axes appear as hexadecimal digits in text form, so 10 is shown as "A". The init call is checked
// for the port as well, because the axes alone would not show that COM2 had been used.
TEST_F(CommissioningTest, ScanListsTheAnsweringAxes) {
  bus_.axesTables = {test::AxesAnswering({3, 10})};
  const ConsoleResult result = Run({L"scan", L"--port", L"COM2"});
  EXPECT_EQ(result.exitCode, exit_code::kDone);
  EXPECT_NE(result.out.find(R"("axes":["3","A"])"), std::string::npos) << result.out;
  EXPECT_EQ(bus_.initCalls.at(0).port, "COM2");
}

// The tag has to be in the answer and in the log line alike, so that either can be traced to its
// unit.
TEST_F(CommissioningTest, EveryAnswerCarriesTheComputerTheVersionAndTheTag) {
  const ConsoleResult result = Run({L"set", L"--port", L"COM1", L"--axis", L"0", L"--delay",
                                    L"20", L"--log", L"l", L"--tag", L"SN-7"});
  EXPECT_EQ(result.exitCode, exit_code::kDone) << result.out;
  const FlatJson fields = Fields(result);
  EXPECT_EQ(std::get<std::string>(fields.at("host")), "STATION-3");
  EXPECT_EQ(std::get<std::string>(fields.at("tag")), "SN-7");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find(R"("tag":"SN-7")"), std::string::npos) << log_[0];
  // Without --tag there is no tag at all, rather than an empty one.
  EXPECT_EQ(Run({L"scan", L"--port", L"COM1"}).out.find("\"tag\""), std::string::npos);
}

// Either spelling answers with the version every JSON answer carries, and the bus is not touched.
TEST_F(CommissioningTest, VersionSaysTheVersionTheAnswersCarry) {
  for (const wchar_t* word : {L"version", L"--version"}) {
    const ConsoleResult json = Run({word});
    EXPECT_EQ(json.exitCode, exit_code::kDone) << json.out;
    const std::string rest = WithoutHeader(json.out, "version");
    // The exact text is compared, line end included, so a field added to the version answer has to
    // be added here as well.
    EXPECT_EQ(rest, "{\"exitCode\":0,\"ok\":true,\"fault\":null,\"error\":null}\n");
    const std::string version = std::get<std::string>(Fields(json).at("version"));

    const ConsoleParse parse = ParseConsoleArgs({word});
    ASSERT_TRUE(parse.args.has_value()) << parse.error;
    EXPECT_EQ(parse.command, "version");
    // Passes a null pointer for the bus: this command has to finish without using it. Without
    // --json the output is only the version and a line end, the same version as in the JSON
    // answer.
    const ConsoleResult text = RunConsoleCommand(*parse.args, nullptr, pump_, platform_);
    EXPECT_EQ(text.exitCode, exit_code::kDone);
    EXPECT_EQ(text.out, version + "\n");
    EXPECT_EQ(text.err, "");
  }
  EXPECT_TRUE(bus_.calls.empty());
}

// The list is present and empty even when the connection fails, so a script can go through changes
// without first asking whether the field exists.
TEST_F(CommissioningTest, AFailureBeforeAnyChangeStillListsTheChangesAsNone) {
  bus_.states = {kZvntStateNoConnection};
  const ConsoleResult result = Run(kSetBaud);
  EXPECT_EQ(result.exitCode, exit_code::kNoConnection);
  EXPECT_NE(result.out.find(R"("changes":[])"), std::string::npos) << result.out;
}

// After the bus has been used, a log or file that cannot be written is not "bad usage": the
// unit has changed, and the script must know it.
TEST_F(CommissioningTest, ALogLineThatCannotBeWrittenStopsTheChangesWithItsOwnCode) {
  // The line is still collected, but the platform reports that it was not written. The baud rate
  // has already been changed and verified at that moment, so the answer lists it, while the delay
  // is never sent: no further change is made once changes can no longer be recorded.
  platform_.appendLog = [this](const std::string& line) {
    log_.push_back(line);
    return LogWrite::NotWritten;
  };
  const ConsoleResult result = Run({L"set", L"--port", L"COM1", L"--axis", L"0", L"--baud",
                                    L"57600", L"--delay", L"20", L"--log", L"l"});
  EXPECT_EQ(result.exitCode, exit_code::kFileNotWritten) << result.out;
  EXPECT_EQ(std::count(bus_.calls.begin(), bus_.calls.end(), "write_svmem 0 12 20"), 0);
  EXPECT_EQ(bus_.calls.back(), "close_zvnt_brk");
  EXPECT_NE(result.out.find(R"("changes":[{"axis":"0","setting":"baudCode","old":4,"new":19,"readBack":19,"outcome":"verified"}])"),
            std::string::npos)
      << result.out;
  EXPECT_NE(std::get<std::string>(Fields(result).at("error")).find("could not be written"),
            std::string::npos);
}

// Shares its exit code with a failed write but not its message. A lock that cannot be taken may
// simply mean that another program is using the log, which calls for a different remedy than a
// full disk.
TEST_F(CommissioningTest, ALogWhoseLockCannotBeTakenIsNotWrittenAndSaysSo) {
  platform_.appendLog = [](const std::string&) { return LogWrite::NotLocked; };
  const ConsoleResult result = Run({L"set", L"--port", L"COM1", L"--axis", L"0", L"--baud",
                                    L"57600", L"--delay", L"20", L"--log", L"l"});
  EXPECT_EQ(result.exitCode, exit_code::kFileNotWritten) << result.out;
  EXPECT_EQ(std::count(bus_.calls.begin(), bus_.calls.end(), "write_svmem 0 12 20"), 0);
  EXPECT_NE(std::get<std::string>(Fields(result).at("error")).find("its lock could not be taken"),
            std::string::npos)
      << result.out;
}

// Whichever two of --file, --log and --trace name one file, for every command that takes both:
// bad usage, before the bus, the log, the trace or any file is touched.
TEST_F(CommissioningTest, TwoOptionsNamingOneFileTouchNothing) {
  // The file is a valid backup of axis 0, so restore and check cannot be refused for its content;
  // only the doubled name is left as a reason. The copy taken below shows later that backup has
  // not written over it.
  files_[L"m.json"] = BackupText({0, 19, 20}, "COM1", kWhen);
  const std::map<std::wstring, std::string> before = files_;
  int logsOpened = 0;
  int tracesStarted = 0;
  // Counts the call and reports success, so a command that did open the log would carry on and be
  // caught by the checks at the end.
  platform_.openLog = [&logsOpened](const std::wstring&) { return ++logsOpened > 0; };
  platform_.startTrace = [&tracesStarted] { ++tracesStarted; };
  // Another name for the same file: the platform knows it.
  platform_.sameFile = [](const std::wstring& a, const std::wstring& b) {
    return (a == L"m.json" || a == L".\\M.JSON") && (b == L"m.json" || b == L".\\M.JSON");
  };
  const std::vector<std::wstring> fileCommands = {L"backup", L"restore", L"check"};
  const std::vector<std::wstring> allCommands = {L"scan",   L"show",    L"set",
                                                 L"backup", L"restore", L"check"};
  // Holds a reference to its list of commands; both lists are declared before the loop and outlast
  // it.
  struct Pair {
    const wchar_t* first;
    const wchar_t* second;
    const std::vector<std::wstring>& commands;
  };
  // With three, three and six commands and two spellings of the second name, this makes 24 command
  // lines. The spelling .\M.JSON can be recognised only through sameFile, since its text differs
  // from m.json.
  for (const Pair& pair : {Pair{L"--file", L"--log", fileCommands},
                           Pair{L"--file", L"--trace", fileCommands},
                           Pair{L"--log", L"--trace", allCommands}}) {
    for (const std::wstring& command : pair.commands) {
      for (const wchar_t* otherName : {L"m.json", L".\\M.JSON"}) {
        std::vector<std::wstring> words = {command, L"--port", L"COM1", L"--axis", L"0",
                                           pair.first, L"m.json", pair.second, otherName};
        if (command == L"scan") {
          // Takes out "--axis 0", the words at positions 3 and 4, which scan does not accept. Had
          // they stayed, the parser would have refused the line before the file names were
          // compared.
          words.erase(words.begin() + 3, words.begin() + 5);
        }
        if (command == L"set") {
          // set is refused without a change, so one is added to get past the parser.
          words.insert(words.end(), {L"--delay", L"20"});
        }
        if (std::wstring(pair.first) != L"--file" &&
            std::find(fileCommands.begin(), fileCommands.end(), command) != fileCommands.end()) {
          // backup, restore and check need a --file. When the pair under test is --log and
          // --trace, it gets a third name, so that the only clash is the one being tested.
          words.insert(words.end(), {L"--file", L"other.json"});
        }
        const ConsoleResult result = Run(words);
        const std::string what = ToUtf8(command) + " " + ToUtf8(pair.first) + " " +
                                 ToUtf8(pair.second) + " " + ToUtf8(otherName);
        EXPECT_EQ(result.exitCode, exit_code::kUsage) << what << ": " << result.out;
        EXPECT_NE(std::get<std::string>(Fields(result).at("error")).find("name the same file"),
                  std::string::npos)
            << what << ": " << result.out;
      }
    }
  }
  EXPECT_TRUE(bus_.calls.empty());
  EXPECT_EQ(files_, before);
  EXPECT_EQ(logsOpened, 0);
  EXPECT_EQ(tracesStarted, 0);
}

// The trace is opened as every file the command writes: only once all it reads has been read.
TEST_F(CommissioningTest, TheTraceStartsOnlyOnceTheFilesHaveBeenChecked) {
  // Both callbacks write into one list, which shows their order and not just whether they were
  // called.
  std::vector<std::string> order;
  platform_.startTrace = [&order] { order.push_back("trace"); };
  platform_.openLog = [&order](const std::wstring&) {
    order.push_back("log");
    return true;
  };
  files_[L"bad.json"] = R"({"format":"quorvel-axis-settings","version":1,"axis":"a"})";
  // The axis is written as a lower-case a, which the reader refuses. Neither the log nor the trace
  // may have been opened by then, since opening them could create or change files for a command
  // that never starts.
  const ConsoleResult refused = Run({L"restore", L"--port", L"COM1", L"--axis", L"0", L"--file",
                                     L"bad.json", L"--trace", L"t.txt", L"--log", L"l.txt"});
  EXPECT_EQ(refused.exitCode, exit_code::kUsage);
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(bus_.calls.empty());

  const ConsoleResult done = Run({L"show", L"--port", L"COM1", L"--axis", L"0", L"--trace",
                                  L"t.txt", L"--log", L"l.txt"});
  EXPECT_EQ(done.exitCode, exit_code::kDone) << done.out;
  EXPECT_EQ(order, (std::vector<std::string>{"log", "trace"}));
}

// Every ending of check, an early one too, says which axes it read.
TEST_F(CommissioningTest, CheckAlwaysSaysWhichAxesItRead) {
  files_[L"f.json"] = BackupText({0, 4, 255}, "COM1", kWhen);
  bus_.states = {kZvntStateNoConnection};
  const ConsoleResult result =
      Run({L"check", L"--port", L"COM1", L"--axis", L"0", L"--file", L"f.json"});
  EXPECT_EQ(result.exitCode, exit_code::kNoConnection);
  EXPECT_NE(result.out.find(R"("checked":[])"), std::string::npos) << result.out;

  // This answer is built without a command object, as for a library that could not be loaded. It
  // must still have the same fields as a normal check answer, including the empty list.
  const ConsoleResult failure =
      ConsoleFailure(true, exit_code::kLibrary, "no library", "check", "STATION-3", "SN-77");
  EXPECT_NE(failure.out.find(R"("tag":"SN-77")"), std::string::npos) << failure.out;
  EXPECT_NE(failure.out.find(R"("checked":[])"), std::string::npos) << failure.out;
}

// The trace is for service: one that could not be written is said once, and the command goes on
// as it would have without it.
TEST_F(CommissioningTest, ATraceThatCouldNotBeWrittenIsSaidOnceAndChangesNothingElse) {
  const std::vector<std::wstring> set = {L"set", L"--port", L"COM1", L"--axis", L"0", L"--delay",
                                         L"20"};
  const ConsoleResult without = Run(set);
  // Takes the journal out and leaves an empty one behind in a single step, so the next run is
  // recorded from the start. The delay is set back to 255 below because the first run left 20
  // there, and the old value in the answers would otherwise differ.
  const test::Journal callsWithout = std::exchange(bus_.calls, {});
  bus_.memory[0][kAddressResponseDelay] = 255;

  bool lost = false;
  // Captured by reference, so setting lost later changes the platform's answer without replacing
  // the callback.
  platform_.traceNotWritten = [&lost] { return lost; };
  std::vector<std::wstring> traced = set;
  traced.insert(traced.end(), {L"--trace", L"calls.txt"});
  const ConsoleResult written = Run(traced);
  // Asking for a trace that works must not change a single byte of the answer.
  EXPECT_EQ(written.out, without.out);
  EXPECT_EQ(written.err, "");

  lost = true;
  bus_.calls.clear();
  bus_.memory[0][kAddressResponseDelay] = 255;
  const ConsoleResult notWritten = Run(traced);
  // The same calls in the same order, and success as the exit code: a lost trace shows only as one
  // field in the JSON and one line of error text.
  EXPECT_EQ(bus_.calls, callsWithout);
  EXPECT_EQ(notWritten.exitCode, exit_code::kDone);
  EXPECT_EQ(std::get<std::string>(Fields(notWritten).at("trace")), "not written");
  EXPECT_EQ(notWritten.err, "quorvelc: the trace calls.txt could not be written\n");
  // Without --trace nothing is said, whatever the platform reports.
  EXPECT_EQ(Run(set).out.find("\"trace\""), std::string::npos);
}

// The axis has been read by the time writing fails, so this is not bad usage. A script can tell
// from the code that the command line was right and the place for the file was not.
TEST_F(CommissioningTest, ABackupFileThatCannotBeWrittenAfterTheReadHasItsOwnCode) {
  platform_.writeFile = [](const std::wstring&, const std::string&) { return false; };
  const ConsoleResult result =
      Run({L"backup", L"--port", L"COM1", L"--axis", L"0", L"--file", L"a.json"});
  EXPECT_EQ(result.exitCode, exit_code::kFileNotWritten) << result.out;
}

// The moment at which the operator interrupts, and what must have been done by then. anythingSent
// tells whether the bus was touched and so has to be closed.
struct StopCase {
  const char* name;
  // Whether the operator has asked to stop, seen from the calls made so far.
  std::function<bool(const test::FakeBus&)> stopWhen;
  std::string changes;  // the JSON's list
  bool anythingSent;
};

class CommissioningStopTest : public CommissioningTest,
                              public ::testing::WithParamInterface<StopCase> {};

TEST_P(CommissioningStopTest, StopsBeforeTheNextStepReportsWhatWasDoneAndClosesTheBus) {
  const StopCase& c = GetParam();
  bus_.initReadyAt = 5;
  // The condition is worked out from the journal each time the command asks, so the interruption
  // falls at an exact step and does not depend on time. It stays true from then on, because the
  // journal only grows during a run.
  platform_.stopRequested = [this, &c] { return c.stopWhen(bus_); };
  const ConsoleResult result = Run(kSetBaud);
  EXPECT_EQ(result.exitCode, exit_code::kInterrupted) << result.out;
  EXPECT_NE(result.out.find(R"("changes":)" + c.changes), std::string::npos) << result.out;
  if (c.anythingSent) {
    EXPECT_EQ(bus_.calls.back(), "close_zvnt_brk");
  } else {
    EXPECT_TRUE(bus_.calls.empty());
    EXPECT_TRUE(bus_.initCalls.empty());
  }
}

// Counts entries equal to the whole text. The start of a call is not enough here, unlike with
// Refuse.
int Count(const test::FakeBus& bus, const std::string& call) {
  return static_cast<int>(std::count(bus.calls.begin(), bus.calls.end(), call));
}

// A change that has begun is always finished. In BetweenTwoChanges the request comes with the baud
// write, yet that change is still stored, read back and verified, and only the delay is left out.
// In DuringTheLastChange both changes are complete, and the exit code still says interrupted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommissioningStopTest,
    ::testing::Values(
        StopCase{"BeforeTheSearch", [](const test::FakeBus&) { return true; }, "[]", false},
        StopCase{"DuringTheSearch",
                 [](const test::FakeBus& bus) { return bus.initCalls.size() >= 2; }, "[]", true},
        StopCase{"BetweenTwoChanges",
                 [](const test::FakeBus& bus) { return Count(bus, "write_svmem 0 9 19") > 0; },
                 R"([{"axis":"0","setting":"baudCode","old":4,"new":19,"readBack":19,"outcome":"verified"}])",
                 true},
        StopCase{"DuringTheLastChange",
                 [](const test::FakeBus& bus) { return Count(bus, "write_svmem 0 12 20") > 0; },
                 R"([{"axis":"0","setting":"baudCode","old":4,"new":19,"readBack":19,"outcome":"verified"},)"
                 R"({"axis":"0","setting":"responseDelay","old":255,"new":20,"readBack":20,"outcome":"verified"}])",
                 true}),
    test::CaseName());

// A crash inside the library ends the command from outside its course: the change that was
// being made is reported with what happened to it, after those made before.
TEST_F(CommissioningTest, EndedFromOutsideDuringAChangeReportsItAfterTheOnesBefore) {
  const ConsoleParse parse = ParseConsoleArgs({L"set", L"--port", L"COM1", L"--axis", L"0",
                                               L"--baud", L"57600", L"--delay", L"20",
                                               L"--json", L"--log", L"l"});
  ASSERT_TRUE(parse.args.has_value());
  // The command object is built here and not through Run, because EndNow has to be called on it
  // while Execute is still in progress.
  ConsoleCommand command(*parse.args, &bus_.Api(), pump_, platform_);
  ConsoleResult ended;
  // The hook fires during the delay write, when the baud rate is already verified and the delay
  // has no result yet. The second change must therefore appear with its old and new values, a null
  // readBack and the outcome handed to EndNow.
  bus_.onCall = [&](const std::string& call) {
    if (call == "write_svmem 0 12 20") {
      ended = command.EndNow(exit_code::kLibraryCrashed, "the bus library failed inside X",
                             "library failed");
    }
  };
  command.Execute();
  EXPECT_EQ(ended.exitCode, exit_code::kLibraryCrashed);
  EXPECT_NE(ended.out.find(R"("changes":[{"axis":"0","setting":"baudCode","old":4,"new":19,"readBack":19,"outcome":"verified"},{"axis":"0","setting":"responseDelay","old":255,"new":20,"readBack":null,"outcome":"library failed"}])"),
            std::string::npos)
      << ended.out;
  // (The process ends there; this fake bus lets the command go on and log again.)
  ASSERT_GE(log_.size(), 2u);
  // The unfinished change must reach the log as well as the answer, as the second line after the
  // verified one. Otherwise the record would end before the last thing that was tried on the unit.
  EXPECT_NE(log_[1].find(R"("setting":"responseDelay","old":255,"new":20,"readBack":null,"outcome":"library failed")"),
            std::string::npos)
      << log_[1];
}


// ping: "Q1" and nothing else to each axis, one at a time; the figures of each axis in the
// answer and in one log line.
class PingTest : public CommissioningTest {
 protected:
  // Two axes answer, 0 and 3, so a fault on one can be told from the health of the other.
  PingTest() { bus_.axesTables = {test::AxesAnswering({0, 3})}; }

  // Reads the nested JSON whole, unlike Fields, which throws the lists away: the figures of ping
  // stand inside the list pings. Text that cannot be parsed gives an empty object after the failed
  // check, as ASSERT cannot be used in a function with a result.
  static nlohmann::json Answer(const ConsoleResult& result) {
    auto object = ParseJsonObject(result.out);
    EXPECT_TRUE(object.has_value()) << result.out;
    return object.value_or(nlohmann::json::object());
  }

  // The same query repeated count times, as the journal should show it for one axis.
  static test::Journal Queries(int32_t axis, int count) {
    return test::Journal(static_cast<size_t>(count), "memcmd_form1 Q1 " + std::to_string(axis));
  }
  // Joins two journals; the first is taken by value and so can be extended without changing the
  // caller's.
  static test::Journal Then(test::Journal first, const test::Journal& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }
};

TEST_F(PingTest, SendsOnlyTheQueryCountTimesAndReportsAllAnswered) {
  const ConsoleResult result =
      Run({L"ping", L"--port", L"COM1", L"--axis", L"3", L"--count", L"4", L"--log", L"l"});
  EXPECT_EQ(result.exitCode, exit_code::kDone) << result.out;
  // The comparison covers the whole journal after the search, so any read, write or extra query
  // would show. Unlike show and backup, ping does not read the settings of the axis.
  EXPECT_EQ(AfterSearch(), Then(Then({"get_axes"}, Queries(3, 4)), {"close_zvnt_brk"}));
  const nlohmann::json answer = Answer(result);
  EXPECT_EQ(answer["command"], "ping");
  ASSERT_EQ(answer["pings"].size(), 1u);
  const nlohmann::json& ping = answer["pings"][0];
  EXPECT_EQ(ping["axis"], "3");
  EXPECT_EQ(ping["outcome"], "answered");
  EXPECT_EQ(ping["sent"], 4);
  EXPECT_EQ(ping["answered"], 4);
  EXPECT_EQ(ping["lost"], 0);
  EXPECT_EQ(ping["roundTripMs"]["of"], "answered");
  ASSERT_EQ(log_.size(), 1u);
  const std::string line = WithoutHeader(log_[0], "ping");
  // Only the beginning of the line is compared here and the counts after it separately, because
  // the line also carries measured times, which are not fixed.
  EXPECT_EQ(line.rfind(
                R"({"time":"2026-12-13T03:00:00Z","port":"COM1","axis":"3","outcome":"answered",)",
                0),
            0u)
      << line;
  EXPECT_NE(line.find(R"("sent":4,"answered":4,"lost":0,"refused":{},"libraryFailures":0,)"),
            std::string::npos)
      << line;
}

TEST_F(PingTest, SomeRefusedQueriesMakeTheBusFlakyWithTheirFaultCodes) {
  // The second and the fifth query to axis 0 are refused. All five are sent nevertheless, so a
  // refusal does not end the round, and axis 3 gets its five afterwards. The result is 2 of 5
  // unanswered, and both refusals are counted under the fault code #0301.
  bus_.Refuse("memcmd_form1 Q1 0", 2);
  bus_.Refuse("memcmd_form1 Q1 0", 5);
  const ConsoleResult result = Run({L"ping", L"--port", L"COM1", L"--all", L"--count", L"5"});
  EXPECT_EQ(result.exitCode, exit_code::kFlaky) << result.out;
  EXPECT_EQ(AfterSearch(),
            Then(Then({"get_axes"}, Then(Queries(0, 5), Queries(3, 5))), {"close_zvnt_brk"}));
  const nlohmann::json answer = Answer(result);
  // Only the axis with losses is named; axis 3 answered everything and is left out of the message,
  // although its figures are in the list.
  EXPECT_EQ(answer["error"], "the bus on COM1 is flaky: queries not answered: 2 of 5 to axis 0");
  EXPECT_EQ(answer["pings"][0]["refused"], nlohmann::json({{"#0301", 2}}));
  EXPECT_EQ(answer["pings"][0]["outcome"], "flaky");
  EXPECT_EQ(answer["pings"][1]["outcome"], "answered");
  EXPECT_NE(result.err.find("flaky"), std::string::npos);
}

TEST_F(PingTest, AnAxisThatNeverAnswersIsNotAnswering) {
  // Two ways for an axis to stay silent: missing from the search, so that no query goes out, or
  // refusing each one. Both must end with the same outcome and exit code.
  struct Case {
    const char* name;
    const char* axis;
    bool refuseAll;
    size_t queries;
  };
  for (const Case c : {Case{"not found by the search", "5", false, 0},
                       Case{"refuses every query", "0", true, 3}}) {
    // The journal is cleared so that each case counts only its own queries.
    bus_.calls.clear();
    if (c.refuseAll) {
      // Without a number every query to axis 0 is refused, and not just one of them. All three
      // lost means not answering, where a part lost would mean flaky.
      bus_.Refuse("memcmd_form1 Q1 0");
    }
    const ConsoleResult result =
        Run({L"ping", L"--port", L"COM1", L"--axis", std::wstring(1, static_cast<wchar_t>(c.axis[0])), L"--count", L"3"});
    EXPECT_EQ(result.exitCode, exit_code::kNoAnswer) << c.name;
    EXPECT_EQ(std::count(bus_.calls.begin(), bus_.calls.end(),
                         std::string("memcmd_form1 Q1 ") + c.axis),
              static_cast<std::ptrdiff_t>(c.queries))
        << c.name;
    EXPECT_EQ(Answer(result)["pings"][0]["outcome"], "not answering") << c.name;
  }
}

TEST_F(PingTest, CtrlCEndsWithTheFiguresSoFarAndTheAxesDoneAreLogged) {
  // Becomes true with the second query to axis 3. Axis 0 has then had its three, so the figures
  // are 3 sent and 2 sent, and the message counts 2 of 3. Two log lines show that the axis
  // interrupted halfway is logged too, with what it had so far.
  platform_.stopRequested = [this] {
    return std::count(bus_.calls.begin(), bus_.calls.end(), "memcmd_form1 Q1 3") >= 2;
  };
  const ConsoleResult result =
      Run({L"ping", L"--port", L"COM1", L"--all", L"--count", L"3", L"--log", L"l"});
  EXPECT_EQ(result.exitCode, exit_code::kInterrupted) << result.out;
  const nlohmann::json answer = Answer(result);
  ASSERT_EQ(answer["pings"].size(), 2u);
  EXPECT_EQ(answer["pings"][0]["sent"], 3);
  EXPECT_EQ(answer["pings"][1]["sent"], 2);
  EXPECT_EQ(answer["error"], "interrupted after 2 of 3 queries to axis 3");
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_EQ(bus_.calls.back(), "close_zvnt_brk");
}

// The bus is in order, so the failed log is the only thing to report, and it must decide the exit
// code. With code 0 a script would believe that the figures were on record.
TEST_F(PingTest, ALogThatCannotBeWrittenIsSaidWhenEveryQueryWasAnswered) {
  platform_.appendLog = [](const std::string&) { return LogWrite::NotLocked; };
  const ConsoleResult result =
      Run({L"ping", L"--port", L"COM1", L"--axis", L"0", L"--count", L"1", L"--log", L"l"});
  EXPECT_EQ(result.exitCode, exit_code::kFileNotWritten) << result.out;
  EXPECT_NE(result.err.find("its lock could not be taken"), std::string::npos) << result.err;
}

// ConsoleFailure must know which list belongs to which command: an empty pings for ping, where
// check gets an empty checked.
TEST_F(PingTest, AFailureBeforeAnythingWasSentStillListsThePings) {
  const ConsoleResult result =
      ConsoleFailure(true, exit_code::kUsage, "bad", "ping", "STATION-3", "");
  EXPECT_EQ(Answer(result)["pings"], nlohmann::json::array());
}

}  // namespace
}  // namespace quorvel
