#include "console/settings_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <regex>

#include <nlohmann/json.hpp>

#include "axis/axis_text.h"
#include "axis/baud_table.h"
#include "console/json_text.h"

namespace quorvel {
namespace {

std::string AxisText(int32_t axis) { return ToUtf8(AxisNumberText(axis)); }

void AddAxisSettings(nlohmann::ordered_json& object, const AxisBackup& backup) {
  object["axis"] = AxisText(backup.axis);
  object["baudCode"] = backup.baudCode;
  object["responseDelay"] = backup.responseDelay;
  // For the reader only: restore takes the code above.
  if (const BaudRow* row = BaudRowForExactCode(backup.baudCode)) {
    object["baudRate"] = int64_t{row->rate};
  }
}

// The reader takes what the schema (docs/schema/quorvel-axis-settings.schema.json) takes and
// nothing else: every file quorvelc has written, and no file that says two things at once.
constexpr std::array<const char*, 4> kEntryFields = {"axis", "baudCode", "responseDelay",
                                                     "baudRate"};
constexpr std::array<const char*, 4> kFileFields = {"format", "version", "port", "time"};

template <size_t N>
bool Among(const std::string& key, const std::array<const char*, N>& names) {
  return std::any_of(names.begin(), names.end(), [&key](const char* name) { return key == name; });
}

// "COM1" … "COM255" as written, and a UTC time to the second, where a file has them.
bool PortAndTimeAsWritten(const nlohmann::json& object, std::string& error) {
  const auto port = object.find("port");
  if (port != object.end() &&
      !(port->is_string() && std::regex_match(port->get<std::string>(),
                                               std::regex("COM[1-9][0-9]{0,2}")))) {
    error = "has a port that is not COM1 to COM255";
    return false;
  }
  const auto time = object.find("time");
  if (time != object.end() &&
      !(time->is_string() &&
        std::regex_match(time->get<std::string>(),
                         std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")))) {
    error = "has a time that is not a UTC time such as 2026-12-13T03:59:31Z";
    return false;
  }
  return true;
}

// One axis's entry: its number (one upper-case hex digit, as written), a code of the baud-rate
// table, the rate of that code if the rate is given, and a 32-bit delay.
std::optional<AxisBackup> AxisEntry(const FlatJson& fields, bool inList, std::string& error) {
  for (const auto& [key, value] : fields) {
    if (!Among(key, kEntryFields) && (inList || !Among(key, kFileFields))) {
      error = "has a field \"" + key + "\" that settings files do not have";
      return std::nullopt;
    }
  }
  auto text_of = [&](const char* key) -> const std::string* {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : std::get_if<std::string>(&it->second);
  };
  auto number_of = [&](const char* key) -> std::optional<int64_t> {
    const auto it = fields.find(key);
    const int64_t* n = it == fields.end() ? nullptr : std::get_if<int64_t>(&it->second);
    return n != nullptr ? std::optional(*n) : std::nullopt;
  };
  const std::string* axis = text_of("axis");
  int32_t number = -1;
  if (axis != nullptr && axis->size() == 1 && !std::islower(static_cast<unsigned char>((*axis)[0]))) {
    number = HexDigitValue(static_cast<wchar_t>((*axis)[0])).value_or(-1);
  }
  if (number < 0) {
    error = "has no axis number 0 to F (one digit, upper case)";
    return std::nullopt;
  }
  const auto code = number_of("baudCode");
  const auto delay = number_of("responseDelay");
  const std::string which = " for axis " + AxisText(number);
  if (!code || *code < INT32_MIN || *code > INT32_MAX ||
      BaudRowForExactCode(static_cast<int32_t>(*code)) == nullptr) {
    error = "has no baud-rate code of the table" + which;
    return std::nullopt;
  }
  if (!delay || *delay < INT32_MIN || *delay > INT32_MAX) {
    error = "has no response delay in the 32-bit range" + which;
    return std::nullopt;
  }
  const int32_t rate = BaudRowForExactCode(static_cast<int32_t>(*code))->rate;
  if (fields.count("baudRate") != 0 && number_of("baudRate") != int64_t{rate}) {
    error = "has a baud rate that is not the rate of its code " + std::to_string(*code) +
            " (" + std::to_string(rate) + ")" + which;
    return std::nullopt;
  }
  return AxisBackup{number, static_cast<int32_t>(*code), static_cast<int32_t>(*delay)};
}

}  // namespace

const AxisBackup* SettingsFile::Find(int32_t axis) const {
  for (const AxisBackup& entry : axes) {
    if (entry.axis == axis) {
      return &entry;
    }
  }
  return nullptr;
}

std::string BackupText(const AxisBackup& backup, const std::string& port, const std::string& time) {
  nlohmann::ordered_json object = {{"format", kBackupFormat}, {"version", kAxisFileVersion}};
  AddAxisSettings(object, backup);
  object["port"] = port;
  object["time"] = time;
  return JsonText(object) + "\n";
}

std::string MachineText(const std::vector<AxisBackup>& axes, const std::string& port,
                        const std::string& time) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const AxisBackup& backup : axes) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    AddAxisSettings(entry, backup);
    list.push_back(std::move(entry));
  }
  nlohmann::ordered_json object = {{"format", kBackupFormat}, {"version", kMachineFileVersion}};
  object["axes"] = std::move(list);
  object["port"] = port;
  object["time"] = time;
  return JsonText(object) + "\n";
}

std::optional<SettingsFile> ParseSettingsFile(std::string_view text, std::string& error) {
  const auto object = ParseJsonObject(text);
  if (!object) {
    error = "is not a settings file of quorvelc (not one JSON object)";
    return std::nullopt;
  }
  const auto format = object->find("format");
  if (format == object->end() || !format->is_string() ||
      format->get<std::string>() != kBackupFormat) {
    error = std::string("is not of the format \"") + kBackupFormat + "\"";
    return std::nullopt;
  }
  auto version = object->find("version");
  if (version != object->end() && !version->is_number_integer()) {
    version = object->end();
  }
  SettingsFile file;
  if (version != object->end() && *version == kAxisFileVersion) {
    file.version = kAxisFileVersion;
    const auto fields = FlatObject(*object);
    if (!fields) {
      error = "is not a settings file of quorvelc (a version 1 file is one flat object)";
      return std::nullopt;
    }
    const auto entry = AxisEntry(*fields, false, error);
    if (!entry || !PortAndTimeAsWritten(*object, error)) {
      return std::nullopt;
    }
    file.axes.push_back(*entry);
    return file;
  }
  if (version == object->end() || *version != kMachineFileVersion) {
    error = "is of a version this quorvelc does not read (it reads versions " +
            std::to_string(kAxisFileVersion) + " and " + std::to_string(kMachineFileVersion) +
            ")";
    return std::nullopt;
  }
  file.version = kMachineFileVersion;
  const auto axes = object->find("axes");
  if (axes == object->end() || !axes->is_array() || axes->empty() || axes->size() > 16) {
    error = "has no list of 1 to 16 axes";
    return std::nullopt;
  }
  for (const auto& [key, value] : object->items()) {
    if (!Among(key, kFileFields) && key != "axes") {
      error = "has a field \"" + key + "\" that machine files do not have";
      return std::nullopt;
    }
  }
  if (!PortAndTimeAsWritten(*object, error)) {
    return std::nullopt;
  }
  for (const nlohmann::json& item : *axes) {
    const auto fields = FlatObject(item);
    if (!fields) {
      error = "has an entry in its list of axes that is not one flat object";
      return std::nullopt;
    }
    const auto entry = AxisEntry(*fields, true, error);
    if (!entry) {
      return std::nullopt;
    }
    if (file.Find(entry->axis) != nullptr) {
      error = "holds axis " + AxisText(entry->axis) + " twice";
      return std::nullopt;
    }
    file.axes.push_back(*entry);
  }
  std::sort(file.axes.begin(), file.axes.end(),
            [](const AxisBackup& a, const AxisBackup& b) { return a.axis < b.axis; });
  return file;
}

}  // namespace quorvel
