// The trace of the library's calls as the call guard writes it: one line per call, with its
// arguments, result, outputs and duration; the head out before the call; a trace that cannot be
// written changes no call.
#include "bus/zvnt_trace.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "bus/zvnt_call_guard.h"
#include "common/case_name.h"

namespace quorvel {
namespace {

using test::PrintTo;

// What the library saw, and what it does while a call is in it.
struct Library {
  std::vector<std::string> calls;
  int64_t nowUs = 1000;
  int64_t callUs = 250;  // how long each call takes
  bool refuse = false;   // answer 0 and write nothing
  std::function<void()> during;
};
Library library;

int32_t Enter(const std::string& call) {
  library.calls.push_back(call);
  library.nowUs += library.callUs;
  if (auto during = std::exchange(library.during, nullptr)) {
    during();
  }
  return library.refuse ? 0 : 1;
}

int32_t ZVNT_CALL Reopen() { return Enter("reopen"); }
int32_t ZVNT_CALL Init(const char* port, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                       int32_t* table) {
  return Enter(std::string("init ") + port + " " + std::to_string(a2 + a3 + a4 + a5) + " " +
               std::to_string(table[16]));
}
int32_t ZVNT_CALL State() { return Enter("state") * 4; }
int32_t ZVNT_CALL GetAxes(int16_t* axes) {
  const int32_t result = Enter("get_axes");
  for (size_t i = 0; result != 0 && i < 17; ++i) {
    axes[i] = static_cast<int16_t>(i == 3 || i == 10 || i == 16 ? 0 : -1);
  }
  return result;
}
int32_t ZVNT_CALL Close() { return Enter("close"); }
int32_t ZVNT_CALL Form1(const char* command, int32_t axis, int32_t, int32_t, uint8_t* buffer,
                        int32_t* status) {
  const int32_t result = Enter(std::string("form1 ") + command + " " + std::to_string(axis));
  if (result != 0) {
    const std::array<uint8_t, 5> answer{static_cast<uint8_t>(axis), 'Z', 'V', 1, 0};
    std::copy(answer.begin(), answer.end(), buffer);
    *status = 0;
  }
  return result;
}
int32_t ZVNT_CALL Form3(const char* command, int32_t axis, int32_t, int32_t, int32_t* value,
                        int32_t* status) {
  const int32_t result = Enter(std::string("form3 ") + command + " " + std::to_string(axis) + " " +
                               std::to_string(*value));
  if (result != 0) {
    *value = 7;
    *status = 2;
  }
  return result;
}
int32_t ZVNT_CALL Read(int32_t axis, int32_t address, int32_t* value) {
  const int32_t result = Enter("read " + std::to_string(axis) + " " + std::to_string(address));
  if (value == nullptr) {
    return 0;
  }
  if (result != 0) {
    *value = 19;
  }
  return result;
}
int32_t ZVNT_CALL Write(int32_t axis, int32_t address, int32_t* value) {
  return Enter("write " + std::to_string(axis) + " " + std::to_string(address) + " " +
               std::to_string(*value));
}
int32_t ZVNT_CALL Load(int32_t axis) { return Enter("load " + std::to_string(axis)); }
int32_t ZVNT_CALL Unform(int32_t axis, int32_t a2, const char* command, int32_t* reply1,
                         int32_t* reply2) {
  const int32_t result =
      Enter("unform " + std::to_string(axis) + " " + std::to_string(a2) + " " + command);
  if (result != 0) {
    *reply1 = 11;
    *reply2 = -12;
  }
  return result;
}
int32_t ZVNT_CALL Exchange(int32_t from, int32_t to) {
  return Enter("exchange " + std::to_string(from) + " " + std::to_string(to));
}

ZvntApi FakeLibrary() {
  ZvntApi api;
  api.reopen_zvnt = Reopen;
  api.init_zvnt_config = Init;
  api.get_zvnt_state = State;
  api.get_axes = GetAxes;
  api.close_zvnt_brk = Close;
  api.memcmd_form1 = Form1;
  api.memcmd_form3 = Form3;
  api.read_svmem = Read;
  api.write_svmem = Write;
  api.load_param = Load;
  api.cmd_unform = Unform;
  api.exchg_2axes = Exchange;
  return api;
}

// The trace's file: every piece as it was handed over; it fails from the `failAt`-th on.
struct Written {
  std::vector<std::string> pieces;
  size_t failAt = 0;  // 0: never
  size_t attempts = 0;
  std::string Text() const {
    std::string text;
    for (const std::string& piece : pieces) {
      text += piece;
    }
    return text;
  }
};

class MemorySink final : public TraceSink {
 public:
  explicit MemorySink(Written& written) : written_(written) {}
  bool Write(std::string_view bytes) override {
    ++written_.attempts;
    if (written_.failAt != 0 && written_.attempts >= written_.failAt) {
      return false;
    }
    written_.pieces.emplace_back(bytes);
    return true;
  }

 private:
  Written& written_;
};

constexpr const char* kTime = "2026-12-13 14:03:07.123";

TraceClock FakeClock() {
  return {[] { return std::string(kTime); }, [] { return library.nowUs; }};
}

// Stands for an exception that leaves the library and that something above it swallows.
struct Swallowed {};

class ZvntTraceTest : public ::testing::Test {
 protected:
  ZvntTraceTest() { library = {}; }

  std::unique_ptr<ZvntTrace> MakeTrace() {
    return std::make_unique<ZvntTrace>(std::make_unique<MemorySink>(written_), FakeClock());
  }

  ZvntApi real_ = FakeLibrary();
  Written written_;
};

struct LineCase {
  const char* name;
  std::function<int32_t(const ZvntApi&)> call;
  std::string line;  // after the time, without its line end
  int32_t result = 1;
  bool refuse = false;
};

class TraceLineTest : public ZvntTraceTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TraceLineTest, ShowsTheExportItsArgumentsResultOutputsAndDuration) {
  const LineCase& c = GetParam();
  library.refuse = c.refuse;
  const auto trace = MakeTrace();
  ZvntCallGuard guard(real_);
  guard.SetTrace(trace.get());
  const int32_t result = c.call(guard.Api());
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(written_.Text(), std::string(kTime) + " " + c.line + "\r\n");
  ASSERT_EQ(library.calls.size(), 1u);
}

std::array<int32_t, 17> SearchTable() {
  std::array<int32_t, 17> table{};
  table.fill(-1);
  table[16] = 0;
  return table;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfArgument, TraceLineTest,
    ::testing::Values(
        LineCase{"NoArguments", [](const ZvntApi& api) { return api.get_zvnt_state(); },
                 "_get_zvnt_state@0 -> 4 250us", 4},
        LineCase{"TextNumbersAndTheSearchTable",
                 [](const ZvntApi& api) {
                   auto table = SearchTable();
                   return api.init_zvnt_config("COM12", 20, 3, 0, 0, table.data());
                 },
                 "_init_zvnt_config@24 \"COM12\" 20 3 0 0 "
                 "[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0] -> 1 250us"},
        LineCase{"TheAxesTableIsAnOutput",
                 [](const ZvntApi& api) {
                   std::array<int16_t, 17> axes{};
                   return api.get_axes(axes.data());
                 },
                 "_get_axes@4 &axes -> 1 "
                 "axes=[-1,-1,-1,0,-1,-1,-1,-1,-1,-1,0,-1,-1,-1,-1,-1,0] 250us"},
        LineCase{"QueryBufferAndStatus",
                 [](const ZvntApi& api) {
                   std::array<uint8_t, 5> buffer{};
                   int32_t status = -1;
                   return api.memcmd_form1("Q1", 3, 0, 0, buffer.data(), &status);
                 },
                 "_memcmd_form1@24 \"Q1\" 3 0 0 &buffer &status -> 1 buffer=[3,90,86,1,0] "
                 "status=0 250us"},
        LineCase{"AValueTheLibraryReadsAndWrites",
                 [](const ZvntApi& api) {
                   int32_t value = -5;
                   int32_t status = 0;
                   return api.memcmd_form3("V5", 3, 0, 0, &value, &status);
                 },
                 "_memcmd_form3@24 \"V5\" 3 0 0 -5 &status -> 1 value=7 status=2 250us"},
        LineCase{"ARead",
                 [](const ZvntApi& api) {
                   int32_t value = 0;
                   return api.read_svmem(3, 9, &value);
                 },
                 "_read_svmem@12 3 9 &value -> 1 value=19 250us"},
        LineCase{"AWriteShowsTheValueItPointsTo",
                 [](const ZvntApi& api) {
                   int32_t value = -2147483647 - 1;
                   return api.write_svmem(3, 12, &value);
                 },
                 "_write_svmem@12 3 12 -2147483648 -> 1 250us"},
        LineCase{"RenumberingCommandAndItsReplies",
                 [](const ZvntApi& api) {
                   int32_t reply1 = 0;
                   int32_t reply2 = 0;
                   return api.cmd_unform(3, 1, "xs500000000", &reply1, &reply2);
                 },
                 "_cmd_unform@20 3 1 \"xs500000000\" &reply1 &reply2 -> 1 reply1=11 reply2=-12 "
                 "250us"},
        LineCase{"TwoNumbers", [](const ZvntApi& api) { return api.exchg_2axes(3, 5); },
                 "_exchg_2axes@8 3 5 -> 1 250us"},
        LineCase{"QuotesBackslashesAndOtherBytesInATextAreEscaped",
                 [](const ZvntApi& api) {
                   std::array<uint8_t, 5> buffer{};
                   int32_t status = 0;
                   return api.memcmd_form1("Q\"1\\\xE9\n", 3, 0, 0, buffer.data(), &status);
                 },
                 "_memcmd_form1@24 \"Q\\\"1\\\\\\xE9\\x0A\" 3 0 0 &buffer &status -> 1 "
                 "buffer=[3,90,86,1,0] status=0 250us"},
        LineCase{"ARefusedCallShowsWhatItsOutputsStillHold",
                 [](const ZvntApi& api) {
                   int32_t value = -3;
                   return api.read_svmem(3, 9, &value);
                 },
                 "_read_svmem@12 3 9 &value -> 0 value=-3 250us", 0, true},
        LineCase{"ANullPointer", [](const ZvntApi& api) { return api.read_svmem(3, 9, nullptr); },
                 "_read_svmem@12 3 9 &value -> 0 value=null 250us", 0}),
    test::CaseName());

TEST_F(ZvntTraceTest, TheCallsHeadIsOutBeforeTheCallAndItsEndAfter) {
  const auto trace = MakeTrace();
  ZvntCallGuard guard(real_);
  guard.SetTrace(trace.get());
  std::string duringCall;
  library.during = [&] { duringCall = written_.Text(); };
  EXPECT_EQ(guard.Api().load_param(4), 1);
  EXPECT_EQ(duringCall, std::string(kTime) + " _load_param@4 4");
  EXPECT_EQ(written_.Text(), duringCall + " -> 1 250us\r\n");
}

// The library raises an exception that leaves it: the line keeps the call's name and arguments
// and is ended by the fault at once; the close after the fault is a line of its own.
TEST_F(ZvntTraceTest, ACallThatCrashedKeepsItsNameAndArgumentsAndIsEndedByTheFault) {
  const auto trace = MakeTrace();
  ZvntCallGuard guard(real_);
  guard.SetTrace(trace.get());
  guard.Api().reopen_zvnt();
  library.during = [&guard] {
    library.nowUs += 40;
    guard.NoteException(0xC0000005);
    throw Swallowed{};
  };
  int32_t value = 0;
  EXPECT_THROW(guard.Api().read_svmem(2, 12, &value), Swallowed);
  EXPECT_TRUE(guard.Stopped());
  const std::string upToTheClose = std::string(kTime) + " _reopen_zvnt@0 -> 1 250us\r\n" + kTime +
                                   " _read_svmem@12 2 12 &value -> exception 0xC0000005 290us\r\n";
  EXPECT_EQ(written_.Text(), upToTheClose);

  EXPECT_EQ(guard.Api().load_param(2), 0);  // not made after the fault
  guard.CloseAfterFault();
  EXPECT_EQ(written_.Text(), upToTheClose + kTime + " _close_zvnt_brk@0 -> 1 250us\r\n");
  EXPECT_EQ(library.calls, (std::vector<std::string>{"reopen", "read 2 12", "close"}));
}

// Whatever becomes of the trace, the library sees the same calls and the program the same
// answers.
TEST_F(ZvntTraceTest, TheCallsAndAnswersAreTheSameWithAndWithoutATraceEvenOneThatFails) {
  const auto session = [](const ZvntApi& api) {
    std::vector<std::string> answers;
    auto table = SearchTable();
    std::array<int16_t, 17> axes{};
    std::array<uint8_t, 5> buffer{};
    int32_t value = 20;
    int32_t status = 0;
    answers.push_back(std::to_string(api.reopen_zvnt()));
    answers.push_back(std::to_string(api.init_zvnt_config("COM1", 20, 3, 0, 0, table.data())));
    answers.push_back(std::to_string(api.get_axes(axes.data())) + " " + std::to_string(axes[3]));
    answers.push_back(std::to_string(api.memcmd_form1("Q1", 3, 0, 0, buffer.data(), &status)) +
                      " " + std::to_string(buffer[1]));
    answers.push_back(std::to_string(api.write_svmem(3, 12, &value)));
    answers.push_back(std::to_string(api.memcmd_form3("V5", 3, 0, 0, &value, &status)) + " " +
                      std::to_string(value) + " " + std::to_string(status));
    answers.push_back(std::to_string(api.read_svmem(3, 12, &value)) + " " + std::to_string(value));
    answers.push_back(std::to_string(api.close_zvnt_brk()));
    return answers;
  };
  std::vector<std::string> answersWithout;
  {
    ZvntCallGuard guard(real_);
    answersWithout = session(guard.Api());
  }
  const std::vector<std::string> callsWithout = std::exchange(library.calls, {});

  for (const size_t failAt : {size_t{0}, size_t{3}}) {
    written_ = Written{};
    written_.failAt = failAt;
    const auto trace = MakeTrace();
    ZvntCallGuard guard(real_);
    guard.SetTrace(trace.get());
    EXPECT_EQ(session(guard.Api()), answersWithout) << failAt;
    EXPECT_EQ(std::exchange(library.calls, {}), callsWithout) << failAt;
    EXPECT_EQ(trace->Failed(), failAt != 0);
    // Nothing more is tried after the first piece that failed.
    EXPECT_EQ(written_.attempts, failAt != 0 ? failAt : 2 * callsWithout.size());
  }
}

TEST_F(ZvntTraceTest, AFileThatCouldNotBeOpenedIsAFailedTraceFromTheStart) {
  ZvntTrace trace(nullptr, FakeClock());
  EXPECT_TRUE(trace.Failed());
  ZvntCallGuard guard(real_);
  guard.SetTrace(&trace);
  EXPECT_EQ(guard.Api().load_param(1), 1);
  EXPECT_EQ(library.calls, (std::vector<std::string>{"load 1"}));
}

TEST_F(ZvntTraceTest, RemarksAreLinesOfTheirOwnAndTheTraceEndsWithOne) {
  {
    const auto trace = MakeTrace();
    RemarkStart(*trace, "quorvelc.exe", 4242, "C:\\Program Files\\Quorvel\\ZVNTCOM.DLL");
    ZvntCallGuard guard(real_);
    guard.SetTrace(trace.get());
    guard.Api().exchg_2axes(1, 2);
  }
  const std::string text = written_.Text();
  const std::string first = text.substr(0, text.find("\r\n"));
  EXPECT_EQ(first.rfind("# Quorvel ", 0), 0u) << first;
  EXPECT_NE(first.find(", quorvelc.exe, process 4242, library "
                       "C:\\Program Files\\Quorvel\\ZVNTCOM.DLL"),
            std::string::npos)
      << first;
  const std::string rest = text.substr(first.size() + 2);
  EXPECT_EQ(rest, "# <date> <time> <export> <arguments> -> <result> <outputs> <duration>us\r\n" +
                      std::string(kTime) + " _exchg_2axes@8 1 2 -> 1 250us\r\n# end\r\n");
}

}  // namespace
}  // namespace quorvel
