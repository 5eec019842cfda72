#include "console/json_text.h"

#include <limits>
#include <set>
#include <vector>

namespace quorvel {

std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<nlohmann::json> ParseJsonObject(std::string_view text) {
  // The parser keeps the last of two equal keys; a file that has two is not one of ours.
  bool repeatedKey = false;
  std::vector<std::set<std::string>> keys;  // of each object being read, the innermost last
  const auto noteKeys = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      keys.emplace_back();
    } else if (event == Event::object_end && !keys.empty()) {
      keys.pop_back();
    } else if (event == Event::key && !keys.empty() &&
               !keys.back().insert(parsed.get<std::string>()).second) {
      repeatedKey = true;
    }
    return true;
  };
  nlohmann::json object =
      nlohmann::json::parse(text.begin(), text.end(), noteKeys, /*allow_exceptions=*/false);
  if (object.is_discarded() || !object.is_object() || repeatedKey) {
    return std::nullopt;
  }
  return object;
}

std::optional<FlatJson> FlatObject(const nlohmann::json& object) {
  if (!object.is_object()) {
    return std::nullopt;
  }
  FlatJson flat;
  for (const auto& [key, value] : object.items()) {
    if (value.is_string()) {
      flat[key] = value.get<std::string>();
    } else if (value.is_number_integer() && !value.is_number_unsigned()) {
      flat[key] = value.get<int64_t>();
    } else if (value.is_number_unsigned() &&
               value.get<uint64_t>() <= uint64_t{std::numeric_limits<int64_t>::max()}) {
      flat[key] = static_cast<int64_t>(value.get<uint64_t>());
    } else if (value.is_boolean()) {
      flat[key] = value.get<bool>();
    } else if (value.is_null()) {
      flat[key] = nullptr;
    } else {
      return std::nullopt;
    }
  }
  return flat;
}

std::optional<FlatJson> ParseFlatJson(std::string_view text) {
  const auto object = ParseJsonObject(text);
  return object ? FlatObject(*object) : std::nullopt;
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    // wchar_t is UTF-16 on Windows: join surrogate pairs, replace lone halves.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
        static_cast<uint32_t>(text[i + 1]) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace quorvel
