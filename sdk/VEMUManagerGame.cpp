// VEMUManager for the game built on the SDK: its identity, the SDK version,
// typed values of the global configuration, and the before-start check.
#include <charconv>
#include <climits>
#include <string>
#include <system_error>

#include "platform/Json.h"
#include "platform/Services.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"

// An empty member means "use the default", which gameAppId and gameIdentity fill in when asked;
// the default itself is not stored here.
VEMUGameIdentity VEMUManager::m_identity;

namespace {

using U = VEMUUtil;

void errorLine(const std::string& msg) { U::VEMULog(U::LOG_TYPE_ERROR, VEMUManager::TAG, msg); }

// Spelled out as ASCII ranges, so the result does not depend on the locale as isalnum would.
bool appIdChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}
bool printableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }
// Bytes from 0x80 up pass, so a name may hold UTF-8 text; printableAscii refuses the same bytes in
// a version.
bool noControl(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// Why `value` cannot be taken for `member`, or empty when it can.
template <typename CharOk>
std::string problem(const std::string& value, size_t maxSize, CharOk ok, const char* allowed) {
    // size() counts bytes, so a letter that takes two bytes in UTF-8 uses up two of maxSize.
    if (value.size() > maxSize)
        return "is " + std::to_string(value.size()) + " characters long, longer than " + std::to_string(maxSize);
    // Reading the bytes as unsigned char keeps those from 0x80 up positive; as a signed char they
    // would compare below 0x20 and look like control characters.
    for (unsigned char c : value)
        if (!ok(c)) return std::string("holds a character other than ") + allowed;
    return {};
}

// Takes `value` into `slot` when it is usable; an empty value keeps the default.
bool take(std::string& slot, const std::string& value, const char* member, size_t maxSize, bool (*ok)(unsigned char),
          const char* allowed, const std::string& fallback) {
    // Returns true because leaving a member out is no error; the caller deals with an empty appId
    // separately. The slot is left untouched, here as well as on a refusal.
    if (value.empty()) return true;
    const std::string why = problem(value, maxSize, ok, allowed);
    if (!why.empty()) {
        // The value is not shown: it may be what breaks a line.
        errorLine(std::string("setGameIdentity ") + member + " " + why + "; using the default " + fallback);
        return false;
    }
    slot = value;
    return true;
}

// Accepts the whole text or nothing: "12" gives 12 and "-3" gives -3, while "+3", " 3", "3x" and a
// number too large for int give none.
std::optional<int> decimalInt(const std::string& text) {
    int value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// The value under `key`, or none (silently) when absent or null; none with
// the before-init line before the start-up.
const platform::JsonValue* configValue(const char* getter, const std::string& key) {
    if (!VEMUManager::requireInit(std::string(getter) + " " + key)) return nullptr;
    const auto& doc = VEMUManager::m_gbcfgJson;
    if (!doc || !doc->is_object()) return nullptr;
    auto it = doc->find(key);
    if (it == doc->end() || it->is_null()) return nullptr;
    return &*it;
}

// Logs the type of the value found, not its content, and hands the fallback back so that a getter
// can warn and return in one statement.
template <typename T>
T wrongType(const char* getter, const std::string& key, const platform::JsonValue& value, const char* wanted,
            T fallback, const std::string& fallbackText) {
    U::VEMULog(U::LOG_TYPE_WARNING, VEMUManager::TAG,
               std::string(getter) + " " + key + " is " + value.type_name() + ", not " + wanted +
                   "; using the default " + fallbackText);
    return fallback;
}

}  // namespace

// m_ifInit is set as the last step of init(), so code that runs inside init() before that point is
// still refused here.
bool VEMUManager::requireInit(const std::string& what) {
    if (m_ifInit) return true;
    errorLine(what + " before VEMUManager init, call VEMUManager::init() first");
    return false;
}

bool VEMUManager::setGameIdentity(const VEMUGameIdentity& identity) {
    if (m_ifInit) {
        errorLine("setGameIdentity after VEMUManager init, ignored: set the game's identity before init()");
        return false;
    }
    const platform::Device& device = platform::Services::device();
    // Collected apart from m_identity and assigned whole at the end: a member that is empty or
    // refused in this call returns to its default, even when an earlier call had set it.
    VEMUGameIdentity taken;
    // Without its own id a game would be announced to the server as the one
    // the SDK was built for.
    bool ok = true;
    if (identity.appId.empty()) {
        U::VEMULog(U::LOG_TYPE_WARNING, TAG, "setGameIdentity appId is empty; using the default " + device.appId());
        ok = false;
    }
    // The call stands to the left of "&& ok" on purpose. With ok first, a failed member would
    // short-circuit the rest, and they would be neither checked nor taken.
    ok = take(taken.appId, identity.appId, "appId", VEMUGameIdentity::kMaxAppId, appIdChar,
                   "letters, digits, '.', '_' and '-'", device.appId()) && ok;
    ok = take(taken.version, identity.version, "version", VEMUGameIdentity::kMaxVersion, printableAscii,
              "printable ASCII", device.appVersion()) && ok;
    ok = take(taken.name, identity.name, "name", VEMUGameIdentity::kMaxName, noControl, "non-control characters",
              "(the text for \"appname\")") && ok;
    // Runs even when ok is false: with a good version and a refused name, the version is kept and
    // the caller still gets false.
    m_identity = taken;
    return ok;
}

std::string VEMUManager::gameAppId() {
    return m_identity.appId.empty() ? platform::Services::device().appId() : m_identity.appId;
}

VEMUGameIdentity VEMUManager::gameIdentity() {
    VEMUGameIdentity identity = m_identity;
    const platform::Device& device = platform::Services::device();
    if (identity.appId.empty()) identity.appId = device.appId();
    if (identity.version.empty()) identity.version = device.appVersion();
    // Looked up on each call and not written back to m_identity, so the text is not frozen at the
    // first request.
    if (identity.name.empty()) identity.name = VEMULocalization::getString("appname");
    return identity;
}

int VEMUManager::getConfigInt(const std::string& key, int defaultValue) {
    const platform::JsonValue* value = configValue("getConfigInt", key);
    if (!value) return defaultValue;
    if (value->is_number_integer()) {
        // Unsigned values are compared as uint64_t, since one above the int64_t range would turn
        // negative in a signed read and could slip past the bounds. With a 32-bit int, 3000000000
        // exceeds 2147483647 and yields the default with a warning.
        if (value->is_number_unsigned()) {
            const auto n = value->get<uint64_t>();
            if (n <= static_cast<uint64_t>(INT_MAX)) return static_cast<int>(n);
        } else {
            const auto n = value->get<int64_t>();
            if (n >= INT_MIN && n <= INT_MAX) return static_cast<int>(n);
        }
        return wrongType("getConfigInt", key, *value, "an integer in int range", defaultValue,
                         std::to_string(defaultValue));
    }
    // The text "2" yields 2; "2.5" as text and 2.5 as a number both fall through to the warning,
    // as neither is an integer.
    if (value->is_string())
        if (std::optional<int> n = decimalInt(value->get<std::string>())) return *n;
    return wrongType("getConfigInt", key, *value, "an integer", defaultValue, std::to_string(defaultValue));
}

bool VEMUManager::getConfigBool(const std::string& key, bool defaultValue) {
    const platform::JsonValue* value = configValue("getConfigBool", key);
    if (!value) return defaultValue;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_string()) {
        // The comparison is exact: "True", "1" and the number 1 all end in the warning and the
        // default.
        const std::string& text = value->get_ref<const std::string&>();
        if (text == "true") return true;
        if (text == "false") return false;
    }
    return wrongType("getConfigBool", key, *value, "a boolean", defaultValue, U::boolText(defaultValue));
}

std::string VEMUManager::getConfigString(const std::string& key, const std::string& defaultValue) {
    const platform::JsonValue* value = configValue("getConfigString", key);
    if (!value) return defaultValue;
    if (value->is_string()) return value->get<std::string>();
    // A number or boolean is not turned into text here, unlike in getGBConfigString: for the value
    // 5 this warns and returns the default.
    return wrongType("getConfigString", key, *value, "a string", defaultValue, "\"" + defaultValue + "\"");
}

platform::JsonValue VEMUManager::getConfigJson(const std::string& key, const platform::JsonValue& defaultValue) {
    const platform::JsonValue* value = configValue("getConfigJson", key);
    // Returns a copy, so the caller's value stays valid when a later refresh replaces the
    // document.
    return value ? *value : defaultValue;
}
