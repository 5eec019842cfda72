// The stand-in library behind its exports: one method per export, with the caller's raw
// arguments, so the DLL only forwards and every rule can be tested natively.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "call_log.h"
#include "fault_rules.h"
#include "file_ops.h"
#include "port_access.h"
#include "query_luck.h"
#include "sim_bus.h"
#include "sim_config.h"

namespace zvntsim {

class Simulator {
 public:
  // Reads the config file and the state file in `folder` (the DLL's folder) and opens the log.
  // `ports` is used only when the config asks to hold the port.
  Simulator(FileOps& files, std::filesystem::path folder, Clock clock,
            PortAccess& ports = noPorts());

  int32_t reopenZvnt();
  int32_t initZvntConfig(const char* port, int32_t arg2, int32_t arg3, int32_t arg4, int32_t arg5,
                         int32_t* searchTable);
  int32_t getZvntState();
  int32_t getAxes(int16_t* axesTable);
  int32_t closeZvntBrk();
  int32_t memcmdForm1(const char* command, int32_t axis, int32_t arg3, int32_t arg4,
                      uint8_t* buffer5, int32_t* status);
  int32_t memcmdForm3(const char* command, int32_t axis, int32_t arg3, int32_t arg4, int32_t* value,
                      int32_t* status);
  int32_t readSvmem(int32_t axis, int32_t address, int32_t* value);
  int32_t writeSvmem(int32_t axis, int32_t address, int32_t* value);
  int32_t loadParam(int32_t axis);
  int32_t cmdUnform(int32_t axis, int32_t arg2, const char* command, int32_t* out1, int32_t* out2);
  int32_t exchg2Axes(int32_t oldAxis, int32_t newAxis);

  // Asked by the DLL after each call, outside the simulator: whether the call just made must
  // crash the way a broken library does (a "crash" line), and how long it must take.
  std::optional<ExceptionKind> takeCrash() { return std::exchange(crashPending_, std::nullopt); }
  // A query's own time ("query-time") is taken once, by the call that drew it.
  std::chrono::milliseconds delayOf(std::string_view exportName);

  // A remark for the call log from outside a call: the late release of the port.
  void note(std::string_view text) { log_.note(text); }

 private:
  struct Loaded {
    SimConfig config;
    std::vector<StoredAxis> stored;
    std::vector<std::string> notes;
  };
  static Loaded load(FileOps& files, const std::filesystem::path& folder);
  static CallLog openLog(FileOps& files, const std::filesystem::path& folder,
                         const SimConfig& config);

  int32_t finish(std::string_view exportName, const LogArgs& args, int32_t result,
                 std::string_view notes = {});
  // Ends a refused or crashing call before it does anything.
  std::optional<int32_t> intercept(std::string_view exportName, const LogArgs& args,
                                   const CallEffects& effects);
  // Ends a call that ran: the config may give it another result.
  int32_t complete(std::string_view exportName, const LogArgs& args, const CallEffects& effects,
                   int32_t result, std::string_view notes = {});
  // The addresses that "V5" on the axis answering to `number` leaves as they were stored.
  std::set<int32_t> notStoredOn(int number) const;
  int32_t storeAxis(Device& device, const std::set<int32_t>& kept);
  // The set-up's open of its port ("open-port"); a note for the call log when it failed.
  std::optional<std::string> holdPort(int port);
  // Lets the held port go, at once or late; the note for the call log.
  std::string letGo(bool late);

  FileOps& files_;
  std::filesystem::path folder_;
  Loaded loaded_;
  CallLog log_;
  FaultInjector faults_;
  Bus bus_;
  PortAccess& ports_;
  std::unique_ptr<HeldPort> held_;
  int heldPort_ = -1;
  std::optional<ExceptionKind> crashPending_;
  QueryLuck queryLuck_;
  std::optional<std::chrono::milliseconds> queryTime_;  // of the query just answered or lost
};

// The new axis number of a renumbering command "xs<hex digit>00000000", if it is one.
std::optional<int> renumberTarget(const char* command);

}  // namespace zvntsim
