#include "sim_fixture.h"

#include "sim_config.h"
#include "sim_state.h"
#include "text_scan.h"

namespace zvntsim::testing {
namespace {

class MemorySink : public LineSink {
 public:
  explicit MemorySink(std::string& file) : file_(file) {}
  void write(std::string_view line) override { file_ += std::string(line) + "\n"; }

 private:
  std::string& file_;
};

class FakeHeldPort : public HeldPort {
 public:
  FakeHeldPort(std::set<int>& held, int port) : held_(held), port_(port) { held_.insert(port_); }
  ~FakeHeldPort() override { held_.erase(port_); }

 private:
  std::set<int>& held_;
  int port_;
};

}  // namespace

PortOpening FakePorts::open(int port) {
  if (missing.count(port) != 0) return {nullptr, kNoSuchPort};
  if (held.count(port) != 0) return {nullptr, kPortInUse};
  opened.push_back(port);
  return {std::make_unique<FakeHeldPort>(held, port), 0};
}

void FakePorts::releaseLater(std::unique_ptr<HeldPort> port, LateRelease release) {
  waiting.emplace_back(std::move(port), std::move(release));
}

std::vector<LateRelease> FakePorts::runLateReleases() {
  std::vector<LateRelease> done;
  for (auto& [port, release] : waiting) {
    if (release.crash) crashed.push_back(std::move(port));  // a crashed thread lets nothing go
    done.push_back(release);
  }
  waiting.clear();
  return done;
}

std::optional<std::string> MemoryFiles::readAll(const std::filesystem::path& file) {
  const auto found = files.find(file.string());
  if (found == files.end()) return std::nullopt;
  return found->second;
}

bool MemoryFiles::writeDurably(const std::filesystem::path& file, std::string_view bytes) {
  files[file.string()] = std::string(bytes);
  return true;
}

bool MemoryFiles::replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto found = files.find(from.string());
  if (found == files.end()) return false;
  files[to.string()] = found->second;
  files.erase(from.string());
  return true;
}

void MemoryFiles::remove(const std::filesystem::path& file) { files.erase(file.string()); }

std::unique_ptr<LineSink> MemoryFiles::openAppend(const std::filesystem::path& file) {
  return std::make_unique<MemorySink>(files[file.string()]);
}

SimHarness::SimHarness(std::optional<std::string> config) {
  if (config) disk.files[(kFolder / kConfigFileName).string()] = *config;
  restart();
}

void SimHarness::restart() {
  sim.reset();
  sim = std::make_unique<Simulator>(
      disk, kFolder, [this] { return now; }, ports);
}

int32_t SimHarness::search(const char* port) {
  int32_t searchTable[17] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
  sim->reopenZvnt();
  // Bounded, unlike the program's loop, so that a broken set-up fails the test instead of hanging.
  for (int pass = 0; pass < 1000; ++pass) {
    if (sim->initZvntConfig(port, 20, 3, 0, 0, searchTable) == 1) break;
    if (sim->getZvntState() == 2) break;
  }
  return sim->getZvntState();
}

std::vector<std::string> SimHarness::logLines() const {
  const auto found = disk.files.find((kFolder / "calls.log").string());
  if (found == disk.files.end()) return {};
  std::vector<std::string> lines;
  for (const std::string_view line : splitLines(found->second)) lines.emplace_back(line);
  return lines;
}

std::optional<std::string> SimHarness::stateFile() const {
  const auto found = disk.files.find((kFolder / kStateFileName).string());
  if (found == disk.files.end()) return std::nullopt;
  return found->second;
}

int32_t q1(Simulator& sim, int32_t axis) {
  uint8_t buffer[5] = {};
  int32_t status = 0;
  return sim.memcmdForm1("Q1", axis, 0, 0, buffer, &status);
}

int32_t v5(Simulator& sim, int32_t axis) {
  int32_t value = 0;
  int32_t status = 0;
  return sim.memcmdForm3("V5", axis, 0, 0, &value, &status);
}

std::optional<int32_t> read(Simulator& sim, int32_t axis, int32_t address) {
  int32_t value = 0;
  if (sim.readSvmem(axis, address, &value) != 1) return std::nullopt;
  return value;
}

int32_t write(Simulator& sim, int32_t axis, int32_t address, int32_t value) {
  return sim.writeSvmem(axis, address, &value);
}

int32_t renumber(Simulator& sim, int32_t axis, const char* command) {
  int32_t out1 = 0;
  int32_t out2 = 0;
  return sim.cmdUnform(axis, 1, command, &out1, &out2);
}

std::vector<int16_t> answeringAxes(Simulator& sim) {
  int16_t table[17] = {};
  sim.getAxes(table);
  std::vector<int16_t> axes;
  for (int16_t number = 0; number < 16; ++number) {
    if (table[number] == 0) axes.push_back(number);
  }
  return axes;
}

}  // namespace zvntsim::testing
