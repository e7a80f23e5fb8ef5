/*
 * Holds the static state behind the SDK's facade, fills part of it from a configuration text and
 * forwards a few requests to the native side. readGbConfig parses the text, replaces the stored
 * document and copies the app strings and flags out of it; getGBConfigString then looks keys up in
 * that same document. The native calls share one class handle, built on first use. The server
 * address is worked out afresh on each request, so a changed override takes effect at once.
 */
#include "sdk/VEMUManager.h"

#include <cstdlib>

#include "platform/ProcessState.h"

#ifndef DOM_CONFIG_SERVER_URL
#define DOM_CONFIG_SERVER_URL "https://config.invalid"
#endif
#ifndef DOM_FEEDBACK_MAIL
#define DOM_FEEDBACK_MAIL "feedback@invalid"
#endif

AdvertManager* VEMUManager::m_adManager = nullptr;
VEMUString VEMUManager::m_appname = std::string();
VEMUString VEMUManager::m_appdesc = std::string();
VEMUString VEMUManager::m_channel = std::string();
bool VEMUManager::m_ifDebug = false;
bool VEMUManager::m_ifLocal = false;
bool VEMUManager::m_ifInit = false;
std::optional<platform::JsonValue> VEMUManager::m_gbcfgJson;
bool VEMUManager::isUnityMode = false;
std::string VEMUManager::javaClassName = VEMUNative::CLASS_NAME;
std::optional<VEMUJavaClass> VEMUManager::m_AJClass;
VEMUString VEMUManager::m_serverBaseUrlOverride;

namespace {
// The bool exists only so that the registration runs during static initialisation; nothing reads
// it.
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("VEMUManager", platform::ProcessState::kState, &VEMUManager::resetForTests);
}  // namespace

namespace {
using U = VEMUUtil;
}

const VEMUJavaClass& VEMUManager::javaClass() {
    // The handle keeps the name it was built with: a javaClassName assigned after the first native
    // call has no effect until resetForTests clears m_AJClass.
    if (!m_AJClass) m_AJClass.emplace(javaClassName);
    return *m_AJClass;
}

namespace {
// A flag member: taken when it is a boolean, kept when absent; any other
// value keeps the flag too, with one line.
void readFlag(const platform::JsonValue& doc, const char* key, bool& flag) {
    if (!platform::jsonHas(doc, key)) return;
    if (std::optional<bool> value = platform::jsonBool(doc, key)) {
        flag = *value;
        return;
    }
    U::VEMULog(U::LOG_TYPE_ERROR, VEMUManager::TAG,
               std::string("read gbcfg ") + key + " is not a boolean, kept " + U::boolText(flag));
}
}  // namespace

bool VEMUManager::readGbConfig(const VEMUString& cfgString) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "read gbcfg " + U::text(cfgString));
    if (U::isNullorEmptyString(cfgString)) return false;

    platform::JsonParseResult parsed = platform::parseJson(*cfgString);
    if (!parsed.value || !parsed.value->is_object()) {
        // Keep the document in use rather than half-apply a broken one.
        std::string why = parsed.value ? "not a JSON object" : parsed.error;
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "read gbcfg failed, ignored: " + why);
        return false;
    }

    // Pointers and references into the previous document dangle from here on, so none may be kept
    // across a call.
    m_gbcfgJson = std::move(*parsed.value);
    const platform::JsonValue& doc = *m_gbcfgJson;
    // After {"channel":"a"} the app name and description are none, while both flags still hold
    // what an earlier document gave them.
    m_appname = platform::jsonText(doc, "appname");
    m_appdesc = platform::jsonText(doc, "appdesc");
    m_channel = platform::jsonText(doc, "channel");
    readFlag(doc, "debug", m_ifDebug);
    readFlag(doc, "uselocal", m_ifLocal);
    return true;
}

VEMUString VEMUManager::getGBConfigString(const std::string& tag) {
    if (!m_gbcfgJson) return std::nullopt;
    return platform::jsonText(*m_gbcfgJson, tag);
}

namespace {
bool isHttpAddress(const std::string& url) {
    // A backward search from position 0 can match only at the start, which makes this a prefix
    // test; it is case-sensitive, so a scheme in capitals is refused.
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}
// Removes repeated slashes too: "host//" becomes "host", and a path that begins with "/" can be
// appended directly.
std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}
}  // namespace

std::string VEMUManager::serverBaseUrl() {
    std::string chosen;
    const char* source = nullptr;
    // An override set to an empty text still wins here, fails the address check below and ends at
    // the build setting, without the environment variable being tried. An empty environment
    // variable counts as unset and causes no error line.
    if (m_serverBaseUrlOverride) {
        chosen = *m_serverBaseUrlOverride;
        source = "override";
    } else if (const char* env = std::getenv("DOMINOES_CONFIG_SERVER"); env && *env) {
        chosen = env;
        source = "DOMINOES_CONFIG_SERVER";
    }
    if (source && !isHttpAddress(chosen)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG,
                   std::string("config server ") + source + " is not an http(s) address, using the build setting");
        source = nullptr;
    }
    if (!source) chosen = DOM_CONFIG_SERVER_URL;
    return withoutTrailingSlash(chosen);
}

void VEMUManager::setServerBaseUrlOverride(const VEMUString& baseUrl) { m_serverBaseUrlOverride = baseUrl; }

std::string VEMUManager::feedbackMailAddress() { return DOM_FEEDBACK_MAIL; }

void VEMUManager::shareString(const VEMUString& shareSubject, const VEMUString& shareBody) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "shareString subject " + U::text(shareSubject) + " body " + U::text(shareBody));
    VEMUNative::shareString(javaClass(), shareSubject, shareBody);
}

void VEMUManager::mailString(const VEMUString& address, const VEMUString& subject, const VEMUString& body) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "mailString subject " + U::text(subject) + " body " + U::text(body));
    VEMUNative::mailString(javaClass(), address, subject, body);
}

void VEMUManager::CallQuit(const VEMUString& objectName) { VEMUNative::quit(javaClass(), objectName); }

void VEMUManager::setAppRunCount(int appRunCount) { VEMUNative::setAppRunCount(javaClass(), appRunCount); }

// Has to repeat the initial values of the definitions above, so a field added there needs its line
// here.
void VEMUManager::resetForTests() {
    m_adManager = nullptr;
    m_appname = std::string();
    m_appdesc = std::string();
    m_channel = std::string();
    m_ifDebug = false;
    m_ifLocal = false;
    m_ifInit = false;
    m_gbcfgJson.reset();
    isUnityMode = false;
    javaClassName = VEMUNative::CLASS_NAME;
    m_AJClass.reset();
    m_serverBaseUrlOverride.reset();
    m_identity = VEMUGameIdentity();
    resetLevelState();
}
