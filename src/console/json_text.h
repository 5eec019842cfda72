// The little JSON the console companion writes (one object a line, built as nlohmann/json
// values) and reads back (its own backup files: one flat object of strings and whole numbers).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace quorvel {

// Compact, keys in the order added; text that is not valid UTF-8 shows as U+FFFD.
std::string JsonText(const nlohmann::ordered_json& value);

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
