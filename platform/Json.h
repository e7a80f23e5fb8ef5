#pragma once
// JSON reader on nlohmann-json: parse errors are results, reads never throw.
//
// Every document from outside goes through parseJson (or parseJsonAs for
// another value type): text over kMaxJsonBytes, or nested deeper than
// kMaxJsonDepth arrays and objects, is refused exactly as text that is not
// JSON, so no value that reaches a recursive routine (copy, dump, compare)
// is deeper than that.
//
// Key as text: strings unchanged, numbers and booleans as their text ("12",
// "1.5", "true"), objects and arrays as their JSON text, null and absent as none.
// As int: integers; integral text ("12") too; absent or anything else -> none.
// As bool: booleans; "true"/"false" text; absent or anything else -> none.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

using JsonValue = nlohmann::ordered_json;  // keeps document order of keys

// Deepest nesting of arrays and objects a document may have (a scalar
// document has depth 0, "[]" depth 1).
constexpr int kMaxJsonDepth = 256;
// Largest document text, in bytes.
constexpr size_t kMaxJsonBytes = size_t{8} << 20;

// Why `text` is not a document this reader takes (not JSON, too large, too
// deep), or none when it is one. Parses nothing into memory.
std::optional<std::string> jsonTextProblem(std::string_view text);

template <class J>
struct BasicJsonParseResult {
    std::optional<J> value;  // none when the text is not JSON
    std::string error;       // why, when it is not
};

template <class J>
BasicJsonParseResult<J> parseJsonAs(std::string_view text) {
    BasicJsonParseResult<J> result;
    if (auto problem = jsonTextProblem(text)) {
        result.error = std::move(*problem);
        return result;
    }
    J value = J::parse(text, nullptr, false);
    if (value.is_discarded()) {
        result.error = "not JSON";
        return result;
    }
    result.value = std::move(value);
    return result;
}

using JsonParseResult = BasicJsonParseResult<JsonValue>;
JsonParseResult parseJson(std::string_view text);

std::optional<std::string> jsonText(const JsonValue& object, const std::string& key);
// The member as an integer, or none when it is absent or not one.
std::optional<int64_t> jsonInt(const JsonValue& object, const std::string& key);
// The same clamped to int's range.
std::optional<int> jsonInt32(const JsonValue& object, const std::string& key);
// The member as a boolean, or none when it is absent or not one.
std::optional<bool> jsonBool(const JsonValue& object, const std::string& key);
bool jsonHas(const JsonValue& object, const std::string& key);
// Elements of an array member, or empty when absent or not an array.
std::vector<JsonValue> jsonArray(const JsonValue& object, const std::string& key);
// Top-level entries in document order (empty for a non-object).
std::vector<std::pair<std::string, JsonValue>> jsonEntries(const JsonValue& object);
// A value's own text as jsonText gives it for a member.
std::optional<std::string> jsonValueText(const JsonValue& value);
// A value as JSON text; invalid UTF-8 in its strings becomes U+FFFD.
std::string jsonDump(const JsonValue& value);

}  // namespace platform
