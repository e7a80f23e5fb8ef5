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
#include <memory>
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

namespace detail {

// nlohmann's event parser keeps its own state on the heap, not the stack.
// This handler counts the nesting and ends the walk at the first syntax error
// or at an array or object opened past kMaxJsonDepth; with `out` it also
// builds the document, so a text is read once.
template <class J>
class LimitedJsonHandler {
public:
    explicit LimitedJsonHandler(J* out) {
        if (out) m_dom = std::make_unique<nlohmann::detail::json_sax_dom_parser<J>>(*out, false);
    }

    bool null() { return !m_dom || m_dom->null(); }
    bool boolean(bool v) { return !m_dom || m_dom->boolean(v); }
    bool number_integer(typename J::number_integer_t v) { return !m_dom || m_dom->number_integer(v); }
    bool number_unsigned(typename J::number_unsigned_t v) { return !m_dom || m_dom->number_unsigned(v); }
    bool number_float(typename J::number_float_t v, const typename J::string_t& s) {
        return !m_dom || m_dom->number_float(v, s);
    }
    bool string(typename J::string_t& v) { return !m_dom || m_dom->string(v); }
    bool binary(typename J::binary_t& v) { return !m_dom || m_dom->binary(v); }
    bool key(typename J::string_t& v) { return !m_dom || m_dom->key(v); }
    bool start_object(std::size_t n) { return enter() && (!m_dom || m_dom->start_object(n)); }
    bool end_object() { return leave() && (!m_dom || m_dom->end_object()); }
    bool start_array(std::size_t n) { return enter() && (!m_dom || m_dom->start_array(n)); }
    bool end_array() { return leave() && (!m_dom || m_dom->end_array()); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        problem = e.what();
        return false;
    }

    std::optional<std::string> problem;

private:
    bool enter();
    bool leave() {
        --m_depth;
        return true;
    }
    std::unique_ptr<nlohmann::detail::json_sax_dom_parser<J>> m_dom;  // none: check only
    int m_depth = 0;
};

std::string nestedTooDeep();
std::optional<std::string> tooLarge(std::string_view text);

template <class J>
bool LimitedJsonHandler<J>::enter() {
    if (++m_depth <= kMaxJsonDepth) return true;
    problem = nestedTooDeep();
    return false;
}

// Reads `text` into `out` (none: only checks it); the problem, or none.
template <class J>
std::optional<std::string> readLimitedJson(std::string_view text, J* out) {
    if (auto large = tooLarge(text)) return large;
    LimitedJsonHandler<J> handler(out);
    const bool ok = J::sax_parse(text, &handler);
    if (!ok && !handler.problem) handler.problem = "not JSON";
    return handler.problem;
}

}  // namespace detail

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
    J value;
    if (auto problem = detail::readLimitedJson<J>(text, &value)) {
        result.error = std::move(*problem);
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
