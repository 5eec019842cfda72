#include "simulator.h"

#include "export_names.h"

namespace zvntsim {

Simulator::Simulator(FileOps& files, std::filesystem::path folder, Clock clock)
    : files_(files),
      folder_(std::move(folder)),
      loaded_(load(files_, folder_)),
      log_(openLog(files_, folder_, loaded_.config)),
      faults_(loaded_.config.faults),
      bus_(buildPorts(loaded_.config, loaded_.stored, loaded_.notes), loaded_.config.setup,
           std::move(clock)) {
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

int32_t Simulator::reopenZvnt() {
  if (faults_.refuses(kReopenZvnt)) return finish(kReopenZvnt, {}, 0, "injected");
  bus_.reopen();
  log_.newSearch();
  return finish(kReopenZvnt, {}, 1);
}

int32_t Simulator::initZvntConfig(const char* port, int32_t arg2, int32_t arg3, int32_t arg4,
                                  int32_t arg5, int32_t* searchTable) {
  const LogArgs args = LogArgs().text(port).number(arg2).number(arg3).number(arg4).number(arg5);
  if (faults_.refuses(kInitZvntConfig)) return finish(kInitZvntConfig, args, 0, "injected");
  if (searchTable == nullptr) return finish(kInitZvntConfig, args, 0, "bad-argument");
  const char* text = boundedText(port);
  const auto portIndex = text ? parsePort(text) : std::nullopt;
  return finish(kInitZvntConfig, args, bus_.init(portIndex.value_or(-1)));
}

int32_t Simulator::getZvntState() {
  if (faults_.refuses(kGetZvntState)) return finish(kGetZvntState, {}, 0, "injected");
  return finish(kGetZvntState, {}, static_cast<int32_t>(bus_.state()));
}

int32_t Simulator::getAxes(int16_t* axesTable) {
  if (faults_.refuses(kGetAxes)) return finish(kGetAxes, {}, 0, "injected");
  if (axesTable == nullptr) return finish(kGetAxes, {}, 0, "bad-argument");
  const auto table = bus_.axesTable();
  std::string answering;
  for (size_t number = 0; number < table.size(); ++number) {
    axesTable[number] = table[number];
    if (table[number] != 0) continue;
    if (!answering.empty()) answering += ',';
    answering += hexDigitText(static_cast<int>(number));
  }
  axesTable[kAxisCount] = 0;
  const int32_t result = bus_.state() == LinkState::Connected ? 1 : 0;
  return finish(kGetAxes, {}, result, "axes=" + answering);
}

int32_t Simulator::closeZvntBrk() {
  if (faults_.refuses(kCloseZvntBrk)) return finish(kCloseZvntBrk, {}, 0, "injected");
  bus_.close();
  return finish(kCloseZvntBrk, {}, 1);
}

}  // namespace zvntsim
