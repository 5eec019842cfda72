// A simulator on an in-memory disk and a hand-turned clock: a test runs a whole session,
// "restarts the tool" and reads the call log in microseconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_ops.h"
#include "port_access.h"
#include "simulator.h"

namespace zvntsim::testing {

class MemoryFiles : public FileOps {
 public:
  std::optional<std::string> readAll(const std::filesystem::path& file) override;
  bool writeDurably(const std::filesystem::path& file, std::string_view bytes) override;
  bool replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void remove(const std::filesystem::path& file) override;
  std::unique_ptr<LineSink> openAppend(const std::filesystem::path& file) override;

  std::map<std::string, std::string> files;
};

// Serial ports as the system shows them: a port opens unless the PC lacks it or somebody holds
// it; the library's late releases wait until the test lets them run.
class FakePorts : public PortAccess {
 public:
  static constexpr uint32_t kNoSuchPort = 2;  // ERROR_FILE_NOT_FOUND
  static constexpr uint32_t kPortInUse = 5;   // ERROR_ACCESS_DENIED, as a serial driver says it

  PortOpening open(int port) override;
  void releaseLater(std::unique_ptr<HeldPort> port, LateRelease release) override;

  // Runs the waiting release threads to their end: what each would note in the call log.
  std::vector<LateRelease> runLateReleases();

  std::set<int> missing;    // ports the PC does not have (0 for COM1)
  std::set<int> held;       // ports somebody has open
  std::vector<int> opened;  // every open that succeeded, in order
  std::vector<std::pair<std::unique_ptr<HeldPort>, LateRelease>> waiting;
  std::vector<std::unique_ptr<HeldPort>> crashed;
};

inline const std::filesystem::path kFolder = "/dll";

struct SimHarness {
  // nullopt: no config file, so the built-in default.
  explicit SimHarness(std::optional<std::string> config);
  SimHarness(const SimHarness&) = delete;
  SimHarness& operator=(const SimHarness&) = delete;

  // A new simulator on the same files, as after the tool was closed and started again.
  void restart();
  // Reopen, then poll init as the program does; the state the set-up ended in.
  int32_t search(const char* port);
  std::vector<std::string> logLines() const;
  std::optional<std::string> stateFile() const;

  MemoryFiles disk;
  FakePorts ports;
  std::chrono::milliseconds now{0};
  std::unique_ptr<Simulator> sim;
};

// The config most tests start from: the default bus, a set-up of one pass, a call log.
inline constexpr const char* kQuickConfig = "setup 1 passes\nlog calls.log\nlog-polls all\n";

int32_t q1(Simulator& sim, int32_t axis);
int32_t v5(Simulator& sim, int32_t axis);
std::optional<int32_t> read(Simulator& sim, int32_t axis, int32_t address);
int32_t write(Simulator& sim, int32_t axis, int32_t address, int32_t value);
int32_t renumber(Simulator& sim, int32_t axis, const char* command);
std::vector<int16_t> answeringAxes(Simulator& sim);

}  // namespace zvntsim::testing
