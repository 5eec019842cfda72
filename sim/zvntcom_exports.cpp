// The exports of the stand-in ZVNTCOM.DLL. Each one forwards to the one simulator of the
// process; zvntcom.def gives them the maker's decorated names.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "bus/zvnt_api.h"
#include "export_names.h"
#include "data_folder_win32.h"
#include "file_ops_win32.h"
#include "port_access_win32.h"
#include "raise_win32.h"
#include "simulator.h"

namespace {

using zvntsim::Simulator;

std::chrono::milliseconds steadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

struct Outcome {
  int32_t result = 0;
  std::optional<zvntsim::ExceptionKind> crash;
  std::chrono::milliseconds delay{0};
};

class Instance {
 public:
  Instance()
      : files_(zvntsim::makeWin32FileOps()),
        ports_(zvntsim::makeWin32PortAccess([this](std::string_view text) { note(text); })),
        simulator_(*files_, zvntsim::dataFolder(), steadyNow, *ports_) {}

  template <typename Call>
  Outcome run(std::string_view exportName, Call&& call) {
    const std::lock_guard lock(mutex_);
    Outcome outcome;
    outcome.result = call(simulator_);
    outcome.crash = simulator_.takeCrash();
    outcome.delay = simulator_.delayOf(exportName);
    return outcome;
  }

  // From the library's own thread that lets the port go late.
  void note(std::string_view text) {
    const std::lock_guard lock(mutex_);
    simulator_.note(text);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<zvntsim::FileOps> files_;
  std::unique_ptr<zvntsim::PortAccess> ports_;
  Simulator simulator_;
};

// Built at the first call, not in DllMain: reading files under the loader lock is unwise.
Instance& instance() {
  static Instance theInstance;
  return theInstance;
}

// The lock is released before the call sleeps or crashes: a program that closes the library
// after a crash must not find it locked. Whatever the simulator itself throws stays inside; only
// a "crash ... as cpp-exception" line lets a throw out, into the caller's frames.
template <typename Call>
int32_t forward(std::string_view exportName, Call&& call) {
  Outcome outcome;
  try {
    outcome = instance().run(exportName, std::forward<Call>(call));
  } catch (...) {
    return 0;
  }
  if (outcome.delay.count() > 0) std::this_thread::sleep_for(outcome.delay);
  if (outcome.crash) zvntsim::raiseInside(*outcome.crash);
  return outcome.result;
}

}  // namespace

extern "C" {

int32_t __stdcall reopen_zvnt() {
  return forward(zvntsim::kReopenZvnt, [](Simulator& s) { return s.reopenZvnt(); });
}

int32_t __stdcall init_zvnt_config(const char* port, int32_t arg2, int32_t arg3, int32_t arg4,
                                   int32_t arg5, int32_t* searchTable) {
  return forward(zvntsim::kInitZvntConfig, [&](Simulator& s) {
    return s.initZvntConfig(port, arg2, arg3, arg4, arg5, searchTable);
  });
}

int32_t __stdcall get_zvnt_state() {
  return forward(zvntsim::kGetZvntState, [](Simulator& s) { return s.getZvntState(); });
}

int32_t __stdcall get_axes(int16_t* axesTable) {
  return forward(zvntsim::kGetAxes, [&](Simulator& s) { return s.getAxes(axesTable); });
}

int32_t __stdcall close_zvnt_brk() {
  return forward(zvntsim::kCloseZvntBrk, [](Simulator& s) { return s.closeZvntBrk(); });
}

int32_t __stdcall memcmd_form1(const char* command, int32_t axis, int32_t arg3, int32_t arg4,
                               uint8_t* buffer5, int32_t* status) {
  return forward(zvntsim::kMemcmdForm1, [&](Simulator& s) {
    return s.memcmdForm1(command, axis, arg3, arg4, buffer5, status);
  });
}

int32_t __stdcall memcmd_form3(const char* command, int32_t axis, int32_t arg3, int32_t arg4,
                               int32_t* value, int32_t* status) {
  return forward(zvntsim::kMemcmdForm3, [&](Simulator& s) {
    return s.memcmdForm3(command, axis, arg3, arg4, value, status);
  });
}

int32_t __stdcall read_svmem(int32_t axis, int32_t address, int32_t* value) {
  return forward(zvntsim::kReadSvmem,
                 [&](Simulator& s) { return s.readSvmem(axis, address, value); });
}

int32_t __stdcall write_svmem(int32_t axis, int32_t address, int32_t* value) {
  return forward(zvntsim::kWriteSvmem,
                 [&](Simulator& s) { return s.writeSvmem(axis, address, value); });
}

int32_t __stdcall load_param(int32_t axis) {
  return forward(zvntsim::kLoadParam, [&](Simulator& s) { return s.loadParam(axis); });
}

int32_t __stdcall cmd_unform(int32_t axis, int32_t arg2, const char* command, int32_t* out1,
                             int32_t* out2) {
  return forward(zvntsim::kCmdUnform,
                 [&](Simulator& s) { return s.cmdUnform(axis, arg2, command, out1, out2); });
}

int32_t __stdcall exchg_2axes(int32_t oldAxis, int32_t newAxis) {
  return forward(zvntsim::kExchg2Axes,
                 [&](Simulator& s) { return s.exchg2Axes(oldAxis, newAxis); });
}

}  // extern "C"

// The program calls through these pointer types: a mismatch would corrupt its stack on i686.
static_assert(std::is_same_v<decltype(&reopen_zvnt), quorvel::ReopenZvntFn>);
static_assert(std::is_same_v<decltype(&init_zvnt_config), quorvel::InitZvntConfigFn>);
static_assert(std::is_same_v<decltype(&get_zvnt_state), quorvel::GetZvntStateFn>);
static_assert(std::is_same_v<decltype(&get_axes), quorvel::GetAxesFn>);
static_assert(std::is_same_v<decltype(&close_zvnt_brk), quorvel::CloseZvntBrkFn>);
static_assert(std::is_same_v<decltype(&memcmd_form1), quorvel::MemcmdForm1Fn>);
static_assert(std::is_same_v<decltype(&memcmd_form3), quorvel::MemcmdForm3Fn>);
static_assert(std::is_same_v<decltype(&read_svmem), quorvel::ReadSvmemFn>);
static_assert(std::is_same_v<decltype(&write_svmem), quorvel::WriteSvmemFn>);
static_assert(std::is_same_v<decltype(&load_param), quorvel::LoadParamFn>);
static_assert(std::is_same_v<decltype(&cmd_unform), quorvel::CmdUnformFn>);
static_assert(std::is_same_v<decltype(&exchg_2axes), quorvel::Exchg2AxesFn>);
