#include "platform/Json.h"

#include <charconv>
#include <limits>

namespace platform {

namespace {

// dump() that never throws: invalid UTF-8 in a string becomes U+FFFD.
std::string dumpSafe(const JsonValue& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

const JsonValue* member(const JsonValue& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

JsonParseResult parseJson(const std::string& text) {
    JsonParseResult result;
    try {
        result.value = JsonValue::parse(text);
    } catch (const JsonValue::exception& e) {
        result.value.reset();
        result.error = e.what();
    }
    return result;
}

std::optional<std::string> jsonValueText(const JsonValue& value) {
    if (value.is_null() || value.is_discarded()) return std::nullopt;
    if (value.is_string()) return value.get_ref<const std::string&>();
    return dumpSafe(value);
}

std::optional<std::string> jsonText(const JsonValue& object, const std::string& key) {
    const JsonValue* value = member(object, key);
    if (!value) return std::nullopt;
    return jsonValueText(*value);
}

int64_t jsonInt(const JsonValue& object, const std::string& key, int64_t defaultValue) {
    const JsonValue* value = member(object, key);
    if (!value) return defaultValue;
    if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return defaultValue;
        return static_cast<int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        int64_t number = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, number);
        if (ec == std::errc() && ptr == end && !text.empty()) return number;
    }
    return defaultValue;
}

bool jsonBool(const JsonValue& object, const std::string& key, bool defaultValue) {
    const JsonValue* value = member(object, key);
    if (!value) return defaultValue;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (text == "true") return true;
        if (text == "false") return false;
    }
    return defaultValue;
}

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
