/*
 * Reads typed values out of parsed JSON: the readers look a key up through one helper, and a
 * missing key or an unsuitable value comes back as an empty result. Parsing and checking run
 * through the header's templates, which take their size and depth messages from here. Non-string
 * values become text through one dump routine, whether they are a member or a whole document.
 */
#include "platform/Json.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace platform {

namespace {

// The pointer leads into object, so it holds only while object lives unchanged.
const JsonValue* member(const JsonValue& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

namespace detail {

std::string nestedTooDeep() { return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

std::optional<std::string> tooLarge(std::string_view text) {
    // Exactly 8388608 bytes still pass; the shift by 20 turns that limit into the 8 of the
    // message.
    if (text.size() <= kMaxJsonBytes) return std::nullopt;
    return "larger than " + std::to_string(kMaxJsonBytes >> 20) + " MiB (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace detail

std::optional<std::string> jsonTextProblem(std::string_view text) {
    return detail::readLimitedJson<nlohmann::json>(text, nullptr);
}

JsonParseResult parseJson(std::string_view text) { return parseJsonAs<JsonValue>(text); }

std::string jsonDump(const JsonValue& value) {
    // An indent of -1 keeps the text on one line, and the replace handler keeps dump from throwing
    // on invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::optional<std::string> jsonValueText(const JsonValue& value) {
    if (value.is_null() || value.is_discarded()) return std::nullopt;
    // Taken before the dump, which would put quotes round the string and escape it.
    if (value.is_string()) return value.get_ref<const std::string&>();
    return jsonDump(value);
}

std::optional<std::string> jsonText(const JsonValue& object, const std::string& key) {
    const JsonValue* value = member(object, key);
    if (!value) return std::nullopt;
    return jsonValueText(*value);
}

std::optional<int64_t> jsonInt(const JsonValue& object, const std::string& key) {
    const JsonValue* value = member(object, key);
    if (!value) return std::nullopt;
    // Unsigned values also answer true to is_number_integer, so this test comes first:
    // 9223372036854775808 would otherwise turn negative.
    if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        int64_t number = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, number);
        // The whole text must be used up: "12" gives 12, while "12a", "1.5" and " 12" give none,
        // as does a number too large for int64_t.
        if (ec == std::errc() && ptr == end && !text.empty()) return number;
    }
    return std::nullopt;
}

std::optional<int> jsonInt32(const JsonValue& object, const std::string& key) {
    const std::optional<int64_t> value = jsonInt(object, key);
    if (!value) return std::nullopt;
    // 3000000000 becomes 2147483647 instead of wrapping.
    return static_cast<int>(
        std::clamp<int64_t>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<bool> jsonBool(const JsonValue& object, const std::string& key) {
    const JsonValue* value = member(object, key);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (text == "true") return true;
        if (text == "false") return false;
    }
    return std::nullopt;
}

// A member holding null counts as present here, though jsonText gives none for it.
bool jsonHas(const JsonValue& object, const std::string& key) { return member(object, key) != nullptr; }

std::vector<JsonValue> jsonArray(const JsonValue& object, const std::string& key) {
    const JsonValue* value = member(object, key);
    if (!value || !value->is_array()) return {};
    return std::vector<JsonValue>(value->begin(), value->end());
}

std::vector<std::pair<std::string, JsonValue>> jsonEntries(const JsonValue& object) {
    std::vector<std::pair<std::string, JsonValue>> out;
    if (!object.is_object()) return out;
    for (auto it = object.begin(); it != object.end(); ++it) out.emplace_back(it.key(), it.value());
    return out;
}

}  // namespace platform
