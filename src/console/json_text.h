// The little JSON the console companion writes (one object a line) and reads back (its own
// backup files: one flat object of strings and whole numbers), over nlohmann/json.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace quorvel {

// Builds one object, keys in the order they are added. Texts are UTF-8.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text));
  }
  JsonObject& Add(std::string_view key, int64_t number);
  JsonObject& Add(std::string_view key, int32_t number) { return Add(key, int64_t{number}); }
  JsonObject& Add(std::string_view key, bool flag);
  JsonObject& AddNull(std::string_view key);
  // A value that is already JSON (an array or object built elsewhere).
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  // Compact, keys in the order added; text that is not valid UTF-8 shows as U+FFFD.
  std::string Text() const;

 private:
  nlohmann::ordered_json object_ = nlohmann::ordered_json::object();
};

std::string JsonString(std::string_view utf8);

// UTF-16 (Windows) or UTF-32 text as UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

using JsonValue = std::variant<std::nullptr_t, bool, int64_t, std::string>;
using FlatJson = std::map<std::string, JsonValue>;

// One JSON object, with no key twice in any object within it; nullopt for anything else.
std::optional<nlohmann::json> ParseJsonObject(std::string_view text);
// An object's members when every value is a string, a whole number, true, false or null.
std::optional<FlatJson> FlatObject(const nlohmann::json& object);

// A single object whose values are strings, whole numbers, true, false or null; nullopt for
// anything else (nested values, fractions, text after the object, a repeated key, bad UTF-8
// escapes). Never reads past `text`.
std::optional<FlatJson> ParseFlatJson(std::string_view text);

}  // namespace quorvel
