// The bus library behind a ZvntApi table: scripted answers and a journal of the calls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bus/zvnt_api.h"
#include "unit/fakes/journal.h"

namespace quorvel::test {

using AxesTable = std::array<int16_t, 17>;
using SearchTable = std::array<int32_t, 17>;

// Every other entry -1; the closing entry 0 as the library writes it.
AxesTable AxesAnswering(std::initializer_list<int> axes);
// The table with one entry changed.
AxesTable WithEntry(AxesTable table, size_t index, int16_t value);

struct InitCall {
  std::string port;
  std::array<int32_t, 4> numbers;
  SearchTable table;
};

// Only one may exist at a time: the library's exports are plain functions.
class FakeBus {
 public:
  FakeBus();
  ~FakeBus();
  FakeBus(const FakeBus&) = delete;
  FakeBus& operator=(const FakeBus&) = delete;

  const ZvntApi& Api() const { return api_; }

  // The call whose journal line is `prefix` or starts with `prefix` and a blank answers 0: every
  // such call, or only the occurrence-th one.
  void Refuse(std::string prefix, int occurrence = 0);

  // The init poll that answers 1; 0 for never.
  int initReadyAt = 1;
  // One answer per state query, in and after the polling; the last one repeats.
  std::vector<int32_t> states{kZvntStateConnected};
  // One table per get_axes call; the last one repeats. None: nothing is written.
  std::vector<AxesTable> axesTables;
  // axis -> address -> value; reads of an address never written give 0.
  std::map<int32_t, std::map<int32_t, int32_t>> memory;
  // Addresses whose writes are accepted but not kept, as a device that ignores them.
  std::set<int32_t> addressesNotKept;

  // Runs inside each journalled call, as the library would be running then.
  std::function<void(const std::string& call)> onCall;
  // Runs inside each init poll, which the journal leaves out.
  std::function<void()> onInit;

  // Init and state polls are kept out of the journal so that the sequences stay readable.
  Journal calls;
  std::vector<InitCall> initCalls;
  int stateQueries = 0;
  // The tables as the program handed them to get_axes.
  std::vector<AxesTable> axesTablesGiven;

 private:
  struct Refusal {
    std::string prefix;
    int occurrence;
    int seen;
  };

  // Journals the call; false when it is to be refused.
  bool Accept(std::string line);

  static int32_t ZVNT_CALL ReopenZvnt();
  static int32_t ZVNT_CALL InitZvntConfig(const char* port, int32_t a, int32_t b, int32_t c,
                                          int32_t d, int32_t* searchTable);
  static int32_t ZVNT_CALL GetZvntState();
  static int32_t ZVNT_CALL GetAxes(int16_t* axesTable);
  static int32_t ZVNT_CALL CloseZvntBrk();
  static int32_t ZVNT_CALL MemcmdForm1(const char* command, int32_t axis, int32_t, int32_t,
                                       uint8_t* buffer5, int32_t* status);
  static int32_t ZVNT_CALL MemcmdForm3(const char* command, int32_t axis, int32_t, int32_t,
                                       int32_t* value, int32_t* status);
  static int32_t ZVNT_CALL ReadSvmem(int32_t axis, int32_t address, int32_t* value);
  static int32_t ZVNT_CALL WriteSvmem(int32_t axis, int32_t address, int32_t* value);
  static int32_t ZVNT_CALL LoadParam(int32_t axis);
  static int32_t ZVNT_CALL CmdUnform(int32_t axis, int32_t mode, const char* command, int32_t*,
                                     int32_t*);
  static int32_t ZVNT_CALL Exchg2Axes(int32_t oldAxis, int32_t newAxis);

  static FakeBus& Active();

  ZvntApi api_;
  std::vector<Refusal> refusals_;
  int initPolls_ = 0;
  size_t axesCalls_ = 0;
};

}  // namespace quorvel::test
