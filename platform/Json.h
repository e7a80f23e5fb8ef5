#pragma once
// JSON reader on nlohmann-json: parse errors are results, reads never throw.
//
// Key as text: strings unchanged, numbers and booleans as their text ("12",
// "1.5", "true"), objects and arrays as their JSON text, null and absent as none.
// As int: integers; integral text ("12") too; anything else -> the default.
// As bool: booleans; "true"/"false" text; anything else -> the default.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using JsonValue = nlohmann::ordered_json;  // keeps document order of keys

struct JsonParseResult {
    std::optional<JsonValue> value;  // none when the text is not JSON
    std::string error;               // why, when it is not
};

JsonParseResult parseJson(const std::string& text);

std::optional<std::string> jsonText(const JsonValue& object, const std::string& key);
int64_t jsonInt(const JsonValue& object, const std::string& key, int64_t defaultValue);
bool jsonBool(const JsonValue& object, const std::string& key, bool defaultValue);
bool jsonHas(const JsonValue& object, const std::string& key);
// Elements of an array member, or empty when absent or not an array.
std::vector<JsonValue> jsonArray(const JsonValue& object, const std::string& key);
// Top-level entries in document order (empty for a non-object).
std::vector<std::pair<std::string, JsonValue>> jsonEntries(const JsonValue& object);
// A value's own text as jsonText gives it for a member.
std::optional<std::string> jsonValueText(const JsonValue& value);

}  // namespace platform
