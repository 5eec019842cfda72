#include "simulator.h"

#include <algorithm>
#include <array>

#include "export_names.h"

namespace zvntsim {

Simulator::Simulator(FileOps& files, std::filesystem::path folder, Clock clock, PortAccess& ports)
    : files_(files),
      folder_(std::move(folder)),
      loaded_(load(files_, folder_)),
      log_(openLog(files_, folder_, loaded_.config)),
      faults_(loaded_.config.faults),
      bus_(buildPorts(loaded_.config, loaded_.stored, loaded_.notes), loaded_.config.setup,
           std::move(clock)),
      ports_(ports),
      queryLuck_(loaded_.config.queries) {
  for (const std::string& note : loaded_.notes) log_.note(note);
}

Simulator::Loaded Simulator::load(FileOps& files, const std::filesystem::path& folder) {
  Loaded loaded;
  if (const auto text = files.readAll(folder / kConfigFileName)) {
    ConfigResult parsed = parseConfig(*text);
    loaded.config = std::move(parsed.config);
    loaded.notes.push_back("started with " + std::string(kConfigFileName));
    loaded.notes.insert(loaded.notes.end(), parsed.notes.begin(), parsed.notes.end());
  } else {
    loaded.config = defaultConfig();
    loaded.notes.push_back("started with the built-in default: no " + std::string(kConfigFileName));
  }
  if (const auto text = files.readAll(folder / kStateFileName)) {
    StateResult parsed = parseState(*text);
    loaded.stored = std::move(parsed.axes);
    loaded.notes.insert(loaded.notes.end(), parsed.notes.begin(), parsed.notes.end());
  }
  return loaded;
}

CallLog Simulator::openLog(FileOps& files, const std::filesystem::path& folder,
                           const SimConfig& config) {
  if (config.logFile.empty()) return {};
  return CallLog(files.openAppend(folder / config.logFile), config.logAllPolls);
}

int32_t Simulator::finish(std::string_view exportName, const LogArgs& args, int32_t result,
                          std::string_view notes) {
  log_.call(exportName, args, result, notes);
  return result;
}

std::optional<int32_t> Simulator::intercept(std::string_view exportName, const LogArgs& args,
                                            const CallEffects& effects) {
  if (effects.refuse) return finish(exportName, args, 0, "injected");
  if (effects.crash) {
    crashPending_ = effects.crash;
    const bool ofOld = *effects.crash == ExceptionKind::AccessViolation;
    log_.crash(exportName, args, ofOld ? std::string_view{} : exceptionKindName(*effects.crash));
    return 0;
  }
  return std::nullopt;
}

int32_t Simulator::complete(std::string_view exportName, const LogArgs& args,
                            const CallEffects& effects, int32_t result, std::string_view notes) {
  if (!effects.result) return finish(exportName, args, result, notes);
  // The note keeps what the call itself would have answered.
  std::string injected = "injected was=" + std::to_string(result);
  if (!notes.empty()) injected += " " + std::string(notes);
  return finish(exportName, args, *effects.result, injected);
}

std::chrono::milliseconds Simulator::delayOf(std::string_view exportName) {
  if (exportName == kMemcmdForm1 && queryTime_) {
    return *std::exchange(queryTime_, std::nullopt);
  }
  const auto& config = loaded_.config;
  const auto found = config.exportDelayMs.find(exportName);
  return std::chrono::milliseconds(found != config.exportDelayMs.end() ? found->second
                                                                       : config.delayMs);
}

int32_t Simulator::reopenZvnt() {
  const CallEffects fx = faults_.onCall(kReopenZvnt);
  if (const auto end = intercept(kReopenZvnt, {}, fx)) return *end;
  bus_.reopen();
  log_.newSearch();
  // A new search starts afresh: a port still held from the last one is closed at once.
  return complete(kReopenZvnt, {}, fx, 1, held_ ? letGo(false) : std::string());
}

int32_t Simulator::initZvntConfig(const char* port, int32_t arg2, int32_t arg3, int32_t arg4,
                                  int32_t arg5, int32_t* searchTable) {
  const LogArgs args = LogArgs().text(port).number(arg2).number(arg3).number(arg4).number(arg5);
  const CallEffects fx = faults_.onCall(kInitZvntConfig);
  if (const auto end = intercept(kInitZvntConfig, args, fx)) return *end;
  if (searchTable == nullptr) return complete(kInitZvntConfig, args, fx, 0, "bad-argument");
  const char* text = boundedText(port);
  const int portIndex = (text ? parsePort(text) : std::nullopt).value_or(-1);
  std::string notes;
  if (loaded_.config.portHolding.open && portIndex >= 0 && bus_.state() == LinkState::Opened) {
    if (const auto failed = holdPort(portIndex)) {
      bus_.giveUp();
      return complete(kInitZvntConfig, args, fx, 0, *failed);
    }
    notes = "port-opened";
  }
  return complete(kInitZvntConfig, args, fx, bus_.init(portIndex), notes);
}

int32_t Simulator::getZvntState() {
  const CallEffects fx = faults_.onCall(kGetZvntState);
  if (const auto end = intercept(kGetZvntState, {}, fx)) return *end;
  return complete(kGetZvntState, {}, fx, static_cast<int32_t>(bus_.state()));
}

int32_t Simulator::getAxes(int16_t* axesTable) {
  const CallEffects fx = faults_.onCall(kGetAxes);
  if (const auto end = intercept(kGetAxes, {}, fx)) return *end;
  if (axesTable == nullptr) return complete(kGetAxes, {}, fx, 0, "bad-argument");
  std::array<int16_t, kAxisCount + 1> table{};
  const auto found = bus_.axesTable();
  std::copy(found.begin(), found.end(), table.begin());
  const AxesTableFaults& faults = loaded_.config.axesTable;
  for (size_t number = 0; number < faults.entries.size(); ++number) {
    if (faults.entries[number]) table[number] = *faults.entries[number];
  }
  const size_t filled = fx.untouched ? 0 : static_cast<size_t>(faults.filled);
  std::string answering;
  for (size_t number = 0; number < filled; ++number) {
    axesTable[number] = table[number];
    if (number >= kAxisCount || table[number] != 0) continue;
    if (!answering.empty()) answering += ',';
    answering += hexDigitText(static_cast<int>(number));
  }
  const int32_t result = bus_.state() == LinkState::Connected ? 1 : 0;
  return complete(kGetAxes, {}, fx, result, "axes=" + answering);
}

int32_t Simulator::closeZvntBrk() {
  const CallEffects fx = faults_.onCall(kCloseZvntBrk);
  if (const auto end = intercept(kCloseZvntBrk, {}, fx)) return *end;
  bus_.close();
  return complete(kCloseZvntBrk, {}, fx, 1, held_ ? letGo(true) : std::string());
}

std::optional<std::string> Simulator::holdPort(int port) {
  PortOpening opening = ports_.open(port);
  if (!opening.port) return "open-failed=" + std::to_string(opening.error);
  held_ = std::move(opening.port);
  heldPort_ = port;
  return std::nullopt;
}

std::string Simulator::letGo(bool late) {
  const PortHolding& holding = loaded_.config.portHolding;
  if (!late || !holding.releaseDelayMs) {
    held_.reset();
    return "port-released";
  }
  LateRelease release;
  release.delay = std::chrono::milliseconds(*holding.releaseDelayMs);
  release.crash = holding.releaseThreadCrash;
  const std::string port = portName(heldPort_);
  const std::string after = std::to_string(*holding.releaseDelayMs) + " ms after the close";
  release.note = release.crash ? "release thread of " + port + " raises " +
                                     std::string(exceptionKindName(*release.crash)) + " " + after
                               : port + " let go " + after;
  ports_.releaseLater(std::move(held_), std::move(release));
  return "port-release-in=" + std::to_string(*holding.releaseDelayMs) + "ms";
}

}  // namespace zvntsim
