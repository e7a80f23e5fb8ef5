// VEMUManager start-up: the run counter, the choice between the cached and
// the shipped global configuration, and the creation of the ad manager.
#include <climits>
#include <optional>
#include <string>

#include "platform/Json.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace {

using U = VEMUUtil;

constexpr const char* kShippedConfigFile = "gbcfg.json";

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
VEMUString chooseConfig(const VEMUString& cached, const VEMUString& shipped) {
    std::optional<platform::JsonValue> cachedDoc = usableDocument(cached, "localCFG");
    if (!cachedDoc) {
        U::VEMULog(U::LOG_TYPE_DEBUG, VEMUManager::TAG, "VEMUManager read localCFG null use assets " + U::text(shipped));
        if (!usableDocument(shipped, "assetsCFG")) return std::nullopt;
        return shipped;
    }

    U::VEMULog(U::LOG_TYPE_DEBUG, VEMUManager::TAG, "VEMUManager read assetsCFG " + U::text(shipped));
    std::optional<platform::JsonValue> shippedDoc = usableDocument(shipped, "assetsCFG");
    if (!shippedDoc) return cached;

    VEMUString cachedChannel = platform::jsonText(*cachedDoc, "channel");
    VEMUString shippedChannel = platform::jsonText(*shippedDoc, "channel");
    U::VEMULog(U::LOG_TYPE_DEBUG, VEMUManager::TAG,
               "VEMUManager read localChannel " + U::text(cachedChannel) + " assetsChannel " + U::text(shippedChannel));
    // A cached copy without a channel cannot prove it belongs to this build.
    if (cachedChannel && cachedChannel == shippedChannel) return cached;
    U::VEMULog(U::LOG_TYPE_ERROR, VEMUManager::TAG,
               "Init with diff channel local " + U::text(cachedChannel) + " assets " + U::text(shippedChannel));
    return shipped;
}

}  // namespace

bool VEMUManager::init() {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUManager init");
    if (m_ifInit) return false;

    // Saturates: a count at the largest int stays there.
    const int runs = U::AppRunCount();
    U::AppRunCount(runs == INT_MAX ? runs : runs + 1);

    VEMUString cached = U::getPreferenceString(U::PREFERENCE_TAG_GBCONFIG);
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUManager read localCFG " + U::text(cached));
    VEMUString shipped = U::getStringFromStreamingAssets(kShippedConfigFile);

    VEMUString chosen = chooseConfig(cached, shipped);
    if (U::isNullorEmptyString(chosen)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Can not find gbcfg.json");
    } else {
        readGbConfig(chosen);
    }

    m_adManager = AdvertManager::getInstance(m_appname, m_appdesc, m_ifDebug);
    m_ifInit = true;
    return true;
}
