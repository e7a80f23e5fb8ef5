// VEMUManager start-up: the run counter, the choice between the cached and
// the shipped global configuration, and the creation of the ad manager.
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Json.h"
#include "platform/Services.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

using U = VEMUUtil;

constexpr const char* kShippedConfigFile = "gbcfg.json";
constexpr const char* kShippedAdConfigFile = "adcfg.json";

// The ad safety times from the global configuration: "adclosewatchdog" and
// "adrequestsilence", whole seconds (text or number); absent keeps the
// default, a value that is not a whole number keeps it with one warning.
void readSafetyTimes() {
    const std::optional<platform::JsonValue>& doc = VEMUManager::m_gbcfgJson;
    auto read = [&doc](const char* key, double fallback) {
        if (!doc) return fallback;
        VEMUString text = platform::jsonText(*doc, key);
        if (!text) return fallback;
        char* end = nullptr;
        const long value = std::strtol(text->c_str(), &end, 10);
        if (text->empty() || *end != '\0' || value < 0 || value > 86400) {
            U::VEMULog(U::LOG_TYPE_WARNING, VEMUManager::TAG,
                       std::string("VEMUManager ") + key + " " + *text + " is not whole seconds (0..86400), keeps " +
                           std::to_string(static_cast<long>(fallback)));
            return fallback;
        }
        return static_cast<double>(value);
    };
    AdvertManager::setSafetyTimes(read("adclosewatchdog", AdvertManager::kDefaultCloseWatchdogSeconds),
                                  read("adrequestsilence", AdvertManager::kDefaultRequestSilenceSeconds));
}

// The document of a copy that is there; none when the copy is none or empty.
// A copy that is there but not a JSON object is treated as absent, with one
// error line naming which copy it was: start-up goes on without it rather
// than half-apply a broken document.
std::optional<platform::JsonValue> usableDocument(const VEMUString& copy, const char* which) {
    if (U::isNullorEmptyString(copy)) return std::nullopt;
    platform::JsonParseResult parsed = platform::parseJson(*copy);
    if (parsed.value && parsed.value->is_object()) return std::move(parsed.value);
    U::VEMULog(U::LOG_TYPE_ERROR, VEMUManager::TAG,
               std::string("VEMUManager ") + which + " is not a JSON object, ignored: " +
                   (parsed.value ? std::string("not an object") : parsed.error));
    return std::nullopt;
}

// The cached copy when its channel equals the shipped copy's, else the
// shipped copy: a build of another channel starts from its own file until a
// new copy is cached.
// `why` says which copy was taken and why, in words for the start line.
VEMUString chooseConfig(const VEMUString& cached, const VEMUString& shipped, std::string& why) {
    const std::string cachedState = U::isNullorEmptyString(cached) ? "there is no cached copy" : "the cached copy is not a JSON object";
    std::optional<platform::JsonValue> cachedDoc = usableDocument(cached, "localCFG");
    if (!cachedDoc) {
        U::VEMULog(U::LOG_TYPE_DEBUG, VEMUManager::TAG, "VEMUManager read localCFG null use assets " + U::text(shipped));
        if (!usableDocument(shipped, "assetsCFG")) {
            why = "none: " + cachedState + " (preference \"gbconfig\") and the shipped gbcfg.json is missing or not a JSON object";
            return std::nullopt;
        }
        why = "the shipped gbcfg.json, as " + cachedState + " (preference \"gbconfig\", written by a server refresh)";
        return shipped;
    }

    U::VEMULog(U::LOG_TYPE_DEBUG, VEMUManager::TAG, "VEMUManager read assetsCFG " + U::text(shipped));
    std::optional<platform::JsonValue> shippedDoc = usableDocument(shipped, "assetsCFG");
    if (!shippedDoc) {
        why = "the cached copy (preference \"gbconfig\"), as the shipped gbcfg.json is missing or not a JSON object";
        return cached;
    }

    VEMUString cachedChannel = platform::jsonText(*cachedDoc, "channel");
    VEMUString shippedChannel = platform::jsonText(*shippedDoc, "channel");
    U::VEMULog(U::LOG_TYPE_DEBUG, VEMUManager::TAG,
               "VEMUManager read localChannel " + U::text(cachedChannel) + " assetsChannel " + U::text(shippedChannel));
    // A cached copy without a channel cannot prove it belongs to this build.
    if (cachedChannel && cachedChannel == shippedChannel) {
        why = "the cached copy (preference \"gbconfig\"), whose channel " + *cachedChannel + " is the shipped file's";
        return cached;
    }
    U::VEMULog(U::LOG_TYPE_ERROR, VEMUManager::TAG,
               "Init with diff channel local " + U::text(cachedChannel) + " assets " + U::text(shippedChannel));
    why = "the shipped gbcfg.json, as the cached copy's channel " +
          (cachedChannel ? *cachedChannel : std::string("(none)")) + " is not the shipped file's " +
          U::text(shippedChannel) + " (the next server refresh caches a copy of this channel)";
    return shipped;
}

}  // namespace

bool VEMUManager::readStartupConfig(const VEMUString& cached, const VEMUString& shipped, std::string* why) {
    std::string reason;
    VEMUString chosen = chooseConfig(cached, shipped, reason);
    if (why) *why = reason;
    if (U::isNullorEmptyString(chosen)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Can not find gbcfg.json");
        return false;
    }
    return readGbConfig(chosen);
}

bool VEMUManager::init() {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUManager init");
    if (m_ifInit) return false;

    // Saturates: a count at the largest int stays there.
    const int runs = U::AppRunCount();
    U::AppRunCount(runs == INT_MAX ? runs : runs + 1);

    VEMUString cached = U::getPreferenceString(U::PREFERENCE_TAG_GBCONFIG);
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUManager read localCFG " + U::text(cached));
    std::string globalWhy;
    readStartupConfig(cached, U::getStringFromStreamingAssets(kShippedConfigFile), &globalWhy);

    readSafetyTimes();

    // Which ad document the manager is about to read, for the start line.
    const std::string adWhy = !U::isNullorEmptyString(U::getPreferenceString(U::PREFERENCE_TAG_ADCONFIG))
                                  ? "the stored server reply (preference \"adconfig\")"
                              : !U::isNullorEmptyString(U::getStringFromStreamingAssets(kShippedAdConfigFile))
                                  ? "the shipped adcfg.json, as no server reply is stored (preference \"adconfig\")"
                                  : "none: no stored server reply (preference \"adconfig\") and no shipped adcfg.json";
    // The game's name only when it set one: its "appname" text is looked up
    // where it is shown, in the language of that moment.
    const std::string version = m_identity.version.empty() ? platform::Services::device().appVersion() : m_identity.version;
    const std::string name = m_identity.name.empty() ? std::string() : " \"" + m_identity.name + "\"";
    U::VEMULog(U::LOG_TYPE_INFO, TAG,
               std::string("VEMUManager start: SDK ") + VEMU_SDK_VERSION + ", game " + gameAppId() + " " + version +
                   name + "; global configuration from " + globalWhy + "; ad configuration from " + adWhy);

    m_adManager = AdvertManager::getInstance(m_appname, m_appdesc, m_ifDebug);
    m_ifInit = true;
    return true;
}
