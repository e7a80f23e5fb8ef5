/*
 * Builds the ad setup from a JSON configuration and keeps it in one process-wide instance.
 * getInstance() creates that instance, picks the stored configuration or else the shipped one, and
 * applies it: vendors first, so that their client libraries are started, then placements with
 * their ad controllers. Keys found in the configuration are registered with the log before a line
 * can print them. The vendor ids, the current placements and one set of backup placements live in
 * the instance; the two safety times are kept outside it and survive its destruction.
 */
#include "sdk/advertisement/AdvertManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "sdk/VEMUManager.h"
#include "sdk/advertisement/AdvertControllerFamily.h"
#include "sdk/advertisement/AdvertNetworks.h"

namespace {
using U = VEMUUtil;
constexpr const char* kShippedConfig = "adcfg.json";
void warnSharedUnits(const AdvertPlacementMap& placements);

// Empty pieces are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> splitAtBar(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find('|', start);
        pieces.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return pieces;
}

// The app id may carry a key after the first bar: for "id|key" the text "key" is registered. An id
// without a bar, or with nothing after it, registers nothing.
void maskTopOnKey(const VEMUString& appId) {
    if (!appId || appId->find('|') == std::string::npos) return;
    auto pieces = splitAtBar(*appId);
    if (pieces.size() >= 2 && !pieces[1].empty()) platform::Services::log().addSecret(pieces[1]);
}

}  // namespace

// s_owner owns the instance, while m_Instance publishes the bare pointer so that readers need no
// lock.
std::atomic<AdvertManager*> AdvertManager::m_Instance{nullptr};
std::mutex AdvertManager::s_lock;
std::unique_ptr<AdvertManager> AdvertManager::s_owner;

AdvertManager::AdvertManager(const VEMUString& appName, const VEMUString& appDesc, bool ifDebug)
    : m_appName(U::text(appName)), m_appDesc(U::text(appDesc)), m_ifDebug(ifDebug) {
    std::filesystem::path dir = std::filesystem::path(platform::Services::files().persistentDataPath()) / LOCALPATHNAME;
    m_localPath = dir.string();
    // The error code overloads report a failure here instead of throwing, so an unwritable folder
    // does not stop construction.
    std::error_code error;
    if (!std::filesystem::exists(dir, error)) std::filesystem::create_directories(dir, error);
    AdvertNetworks::prepare();
}

// Does not create the instance: before the first getInstance() and after destroyInstance() it logs
// an error and returns null.
AdvertManager* AdvertManager::Instance() {
    AdvertManager* instance = m_Instance.load(std::memory_order_acquire);
    if (!instance) U::VEMULog(U::LOG_TYPE_ERROR, TAG, "getInstance return null");
    return instance;
}

AdvertManager* AdvertManager::getInstance(const VEMUString& appName, const VEMUString& appDesc, bool ifDebug) {
    if (!m_Instance.load(std::memory_order_acquire)) {
        std::lock_guard lock(s_lock);
        // Checked again under the lock, because another thread may have created the instance
        // between the first test and the lock. The mutex already gives the ordering, so a relaxed
        // load is enough.
        if (!m_Instance.load(std::memory_order_relaxed)) {
            s_owner.reset(new AdvertManager(appName, appDesc, ifDebug));
            // The release store pairs with the acquire loads, so a thread that sees the pointer
            // also sees a fully built object.
            m_Instance.store(s_owner.get(), std::memory_order_release);
        }
    }
    AdvertManager* instance = m_Instance.load(std::memory_order_acquire);
    // On later calls too, a present name or description replaces the stored one, while ifDebug
    // counts just for the call that creates the instance.
    if (appName) instance->m_appName = *appName;
    if (appDesc) instance->m_appDesc = *appDesc;

    VEMUString text = U::getPreferenceString(U::PREFERENCE_TAG_ADCONFIG);
    // A configuration saved in the preferences wins over the shipped file, which is read only when
    // the saved text is none or empty.
    if (U::isNullorEmptyString(text)) {
        U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "getPreferenceString from Resources");
        text = U::getStringFromStreamingAssets(kShippedConfig);
    }
    if (U::isNullorEmptyString(text)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Init config can not find config");
        return instance;
    }
    // Must come before the next line, which writes the whole configuration text to the log.
    registerConfigSecrets(*text);
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Init config by " + *text);
    // The result is not passed on, so the caller gets an instance even when the configuration was
    // refused. Each getInstance() call applies the configuration again.
    instance->libInitByJConfigText(*text);
    return instance;
}

void AdvertManager::destroyInstance() {
    std::lock_guard lock(s_lock);
    // The pointer is withdrawn before the object is deleted, so a call made from the destructor
    // through Instance() finds none.
    m_Instance.store(nullptr, std::memory_order_release);
    s_owner.reset();
}

int AdvertManager::currentConfigurationPass() {
    // Reads the pointer directly because Instance() would log an error; having no instance is an
    // ordinary case here and gives pass 0.
    AdvertManager* instance = m_Instance.load(std::memory_order_acquire);
    return instance ? instance->m_configurationPass : 0;
}

// Skips malformed parts without a log line, since libInitByJConfig() goes through the same vendor
// list and reports them.
void AdvertManager::registerConfigSecrets(const platform::JsonValue& config) {
    if (!config.is_object()) return;
    auto vendors = config.find(CFG_TAG_VENDORLIST);
    if (vendors == config.end() || !vendors->is_array()) return;
    for (const auto& vendor : *vendors) {
        if (!vendor.is_object() || platform::jsonText(vendor, CFG_TAG_NAME) != std::string(ADSOURCE_TOPON)) continue;
        maskTopOnKey(platform::jsonText(vendor, CFG_TAG_APPID));
    }
}

void AdvertManager::registerConfigSecrets(const std::string& configText) {
    auto parsed = platform::parseJson(configText);
    // Text that does not parse registers nothing; its parse error is logged by
    // libInitByJConfigText().
    if (parsed.value) registerConfigSecrets(*parsed.value);
}

bool AdvertManager::libInitByJConfigText(const std::string& configText) {
    auto parsed = platform::parseJson(configText);
    // Why the document is none, before the line that says it is.
    if (!parsed.value && !configText.empty())
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "AdvertManager ad configuration not read: " + parsed.error);
    // A failed parse is passed on as null, so that libInitByJConfig() logs the refusal in one
    // place for both kinds of caller.
    return libInitByJConfig(parsed.value ? &*parsed.value : nullptr);
}

// Returns false for a refused configuration, but what was done up to then stays: with a valid
// vendor list and no placement list, the vendors have already been started and recorded. A faulty
// single entry is logged and skipped without failing the whole call.
bool AdvertManager::libInitByJConfig(const platform::JsonValue* config) {
    if (!config || !config->is_object()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig param null");
        return false;
    }
    // Repeated here because a caller may come with a parsed document that did not pass through
    // getInstance().
    registerConfigSecrets(*config);
    auto vendors = config->find(CFG_TAG_VENDORLIST);
    if (vendors == config->end() || !vendors->is_array()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig vendorlist null");
        return false;
    }
    for (const auto& vendor : *vendors) {
        if (!vendor.is_object()) {
            U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig vendor entry is not an object, skipped");
            continue;
        }
        const std::optional<bool> flag = platform::jsonBool(vendor, CFG_TAG_NOTINIT);
        // An absent flag quietly means false; one that is present but not a boolean gets an error
        // line as well.
        if (!flag && platform::jsonHas(vendor, CFG_TAG_NOTINIT))
            U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig vendor notinit is not a boolean, false used");
        const bool notinit = flag.value_or(false);
        initVendorByAppID(platform::jsonText(vendor, CFG_TAG_NAME), platform::jsonText(vendor, CFG_TAG_APPID), notinit);
    }

    auto places = config->find(CFG_TAG_PLACEMENTLIST);
    if (places == config->end() || !places->is_array()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig placelist null");
        return false;
    }
    // The first configuration finds the list empty and fills it. The second moves those placements
    // to the backup and fills a new list. With both in use, a third is refused and leaves both as
    // they are, although its vendors have been handled by then.
    if (!m_placementList.empty()) {
        if (m_bkplacementList) {
            U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig placelist and bk placelist all not null");
            return false;
        }
        m_bkplacementList = std::make_unique<AdvertPlacementMap>(std::move(m_placementList));
        // A moved-from map need not be empty, so a new one is assigned before entries are added.
        m_placementList = AdvertPlacementMap();
    }
    // Raised before the entries are added, so code that runs while placements are built already
    // reads the new number. Refused configurations do not raise it.
    ++m_configurationPass;
    for (const auto& entry : *places) addPlacementEntry(entry);
    // Runs after the last entry, as a unit can only be seen as shared once the other placements
    // exist.
    warnSharedUnits(m_placementList);
    return true;
}

namespace {
// Kept outside the instance, so they can be set before it exists and destroyInstance() does not
// reset them.
double g_closeWatchdogSeconds = AdvertManager::kDefaultCloseWatchdogSeconds;
double g_requestSilenceSeconds = AdvertManager::kDefaultRequestSilenceSeconds;

// One unit id in two placements: the networks report its events to both
// controllers, so the analytics count one show twice. One warning per unit.
void warnSharedUnits(const AdvertPlacementMap& placements) {
    // A vector instead of a map keeps the warnings in configuration order; the linear search is
    // over the units of one configuration.
    std::vector<std::pair<std::string, std::vector<std::string>>> units;  // "source unit" -> placements, in order
    for (const auto& [position, placement] : placements) {
        for (const auto& controller : placement->controllers()) {
            // ID() gives the unit in use, so in debug mode placements that share a test unit are
            // warned about too.
            const std::string key = controller->source() + " unit " + U::text(controller->ID());
            auto it = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u.first == key; });
            if (it == units.end()) it = units.insert(units.end(), {key, {}});
            // A placement that lists the same unit twice is noted once, so by itself it does not
            // cause a warning.
            if (std::find(it->second.begin(), it->second.end(), position) == it->second.end())
                it->second.push_back(position);
        }
    }
    for (const auto& [key, positions] : units) {
        if (positions.size() < 2) continue;
        std::string names;
        for (const auto& p : positions) names += (names.empty() ? "" : ", ") + p;
        U::VEMULog(U::LOG_TYPE_WARNING, AdvertManager::TAG,
                   "placements " + names + " share the " + key +
                       ": its events reach every one of them, so the analytics count each show more than once");
    }
}
}  // namespace

double AdvertManager::closeWatchdogSeconds() { return g_closeWatchdogSeconds; }
double AdvertManager::requestSilenceSeconds() { return g_requestSilenceSeconds; }
// baseOnRequest() reads the silence time when a request starts, so a new value applies from the
// next request and not to a timer already running.
void AdvertManager::setSafetyTimes(double closeWatchdogSeconds, double requestSilenceSeconds) {
    g_closeWatchdogSeconds = closeWatchdogSeconds;
    g_requestSilenceSeconds = requestSilenceSeconds;
}

void AdvertManager::addPlacementEntry(const platform::JsonValue& entry) {
    if (!entry.is_object()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig place entry is not an object, skipped");
        return;
    }
    VEMUString name = platform::jsonText(entry, CFG_TAG_NAME);
    int type = getPlaceTypeByConfig(platform::jsonText(entry, CFG_TAG_TYPE));
    int playModel = getPlayModelByConfig(platform::jsonText(entry, CFG_TAG_PLACEMENTPLAYMODEL));
    const std::optional<int> launchTime = platform::jsonInt32(entry, CFG_TAG_PLACEMENTLAUNCHTIME);
    const std::optional<bool> show = platform::jsonBool(entry, CFG_TAG_PLACEMENTIFSHOW);
    // Both fields must be present and of the right type. A launchTime of 0 or a show of false is a
    // valid value and does not skip the entry.
    if (!launchTime || !show) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG,
                   "libInitByJConfig place " + U::text(name) + " without launchTime or show, skipped");
        return;
    }
    // A name used by two entries gives one placement: the second entry adds its ads to the first
    // one's, and its own type, play model, launch time and show flag are ignored.
    AdvertPlacement* placement = createPlacement(type, name, playModel, *launchTime, *show);
    if (!placement) return;
    auto ads = entry.find(CFG_TAG_ADLIST);
    // The placement was created above and stays in the list, just without ads from this entry.
    if (ads == entry.end() || !ads->is_array()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "libInitByJConfig place " + U::text(name) + " without adlist ");
        return;
    }
    for (const auto& ad : *ads) {
        if (!ad.is_object()) {
            U::VEMULog(U::LOG_TYPE_ERROR, TAG,
                       "libInitByJConfig place " + U::text(name) + " adlist entry is not an object, skipped");
            continue;
        }
        placement->addAdvertController(ad, platform::jsonText(ad, CFG_TAG_ADSOURCE));
    }
}

// The list owns the placement and the caller gets a bare pointer. For a position already in the
// list the existing placement is returned and the other arguments have no effect; an empty
// position gives null.
AdvertPlacement* AdvertManager::createPlacement(int type, const VEMUString& position, int showType,
                                                int validLaunchTimes, bool ifShow) {
    if (U::isNullorEmptyString(position)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "createPlacement param error ");
        return nullptr;
    }
    if (AdvertPlacement* existing = m_placementList.find(*position)) return existing;
    return &m_placementList.add(
        *position, std::make_unique<AdvertPlacement>(type, *position, showType, validLaunchTimes, ifShow, m_ifDebug));
}

AdvertPlacement* AdvertManager::getPlacement(const VEMUString& position) {
    if (U::isNullorEmptyString(position)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "createPlacement param error ");
        return nullptr;
    }
    // Looks in the current list alone, so a placement that moved to the backup is not found here.
    return m_placementList.find(*position);
}

// Starts the vendor's client library unless notinit is set, then records its app id. An unknown
// source is logged but still recorded, so getAppId() can answer for it.
void AdvertManager::initVendorByAppID(const VEMUString& source, const VEMUString& appId, bool notinit) {
    // The key must be masked before the first line that carries it.
    if (source && *source == ADSOURCE_TOPON) maskTopOnKey(appId);
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG,
               "initVendor source " + U::text(source) + " appId " + U::text(appId) + " notinit " + U::boolText(notinit));
    // Tested after the log line above, so a refused call leaves its arguments in the log. The code
    // below relies on a non-empty source.
    if (U::isNullorEmptyString(source)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "initVendor error source");
        return;
    }
    if (!notinit) {
        if (const AdvertControllerFamily* family = findAdvertControllerFamily(*source)) {
            family->start(appId, m_ifDebug);
        } else {
            U::VEMULog(U::LOG_TYPE_ERROR, TAG, "initVendor unknow adname " + *source);
        }
    }
    // A repeated source overwrites the earlier id, and a none id is stored as such.
    m_vendorList[*source] = appId;
}

// Takes the app id from the parameters under the source and then ADAPPID. If either level is
// missing, an error is logged and nothing is recorded.
void AdvertManager::initVendor(const VEMUString& source, const VendorParam& param) {
    if (U::isNullorEmptyString(source)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "initVendor error source " + U::text(source));
        return;
    }
    if (auto it = param.find(*source); it != param.end()) {
        if (auto appid = it->second.find(ADAPPID); appid != it->second.end()) {
            // Passing true for notinit means the id is recorded without starting the client
            // library.
            initVendorByAppID(source, appid->second, true);
            return;
        }
    }
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "initVendor param error source " + *source);
}

// None stands both for a source that was not recorded and for one recorded without an id.
VEMUString AdvertManager::getAppId(const std::string& source) const {
    auto it = m_vendorList.find(source);
    return it == m_vendorList.end() ? VEMUString() : it->second;
}

// Gives -1 when there are no placements. Launch times 3, 0 and 5 give 0: 3 replaces the starting
// -1, 0 is lower, and 5 is not.
int AdvertManager::MinValidLaunchtime() const {
    int lowest = -1;
    for (const auto& [position, placement] : m_placementList) {
        int value = placement->ValidLaunchTime();
        if (lowest < 0 || value < lowest) lowest = value;
    }
    return lowest;
}

void AdvertManager::addNeededPermission(std::vector<std::string>& permissionList, const std::string& permission) {
    // Keeps the list free of duplicates, so several sources can ask for the same permission.
    if (std::find(permissionList.begin(), permissionList.end(), permission) == permissionList.end())
        permissionList.push_back(permission);
}

void AdvertManager::getNeededPermissionByAdSource(const std::string& source, std::vector<std::string>& permissionList) {
    // Until the app has run as often as the least demanding placement requires, no permission is
    // added. With a minimum of 2, a run count of 1 stops here and 2 goes on.
    if (U::AppRunCount() < MinValidLaunchtime()) {
        U::VEMULog(U::LOG_TYPE_DEBUG, TAG,
                   "getNeededPermissionByAdSource launchtime lower then min valid launch time");
        return;
    }
    // Other sources leave the caller's list unchanged.
    if (source == ADSOURCE_VIVO || source == ADSOURCE_GDT || source == ADSOURCE_TT) {
        addNeededPermission(permissionList, PERMISSION_READ_PHONE_STATE);
        addNeededPermission(permissionList, PERMISSION_WRITE_EXTERNAL_STORAGE);
    }
}

// The match is exact and case-sensitive: "banner" is not "Banner" and becomes a splash placement,
// as does a missing or unknown type.
int AdvertManager::getPlaceTypeByConfig(const VEMUString& type) {
    if (!type) return ADTYPE_SPLASH;
    if (*type == "Banner") return ADTYPE_BANNER;
    if (*type == "Interstitial") return ADTYPE_INTERSTITIAL;
    if (*type == "RewardVideo") return ADTYPE_REWARDVIDEO;
    if (*type == "FullVideo") return ADTYPE_FULLVIDEO;
    return ADTYPE_SPLASH;
}

int AdvertManager::getPlayModelByConfig(const VEMUString& model) {
    if (model && *model == "Rotate") return AdvertPlacement::SHOWTYPE_ROTATE;
    if (model && *model == "Random") return AdvertPlacement::SHOWTYPE_RANDOM;
    // A missing or unknown model falls back to priority without a log line.
    return AdvertPlacement::SHOWTYPE_PRIORITY;
}

// These texts end the event names built by AdvertBaseController::EventTagName(), so changing one
// renames the analytics events of that ad type.
std::string AdvertManager::getAdTtypeString(int adtype) {
    switch (adtype) {
        case ADTYPE_SPLASH: return "Splash";
        case ADTYPE_BANNER: return "Banner";
        case ADTYPE_INTERSTITIAL: return "Interstitial";
        case ADTYPE_REWARDVIDEO: return "RewardVideo";
        case ADTYPE_FULLVIDEO: return "FullVideo";
        default: return "UnknowType";
    }
}

namespace {
// The constant exists for the call that initialises it, which registers destroyInstance() during
// static initialisation; nothing reads its value.
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("AdvertManager", platform::ProcessState::kOwners, &AdvertManager::destroyInstance);
// Registered separately because destroying the instance leaves the two times untouched.
[[maybe_unused]] const bool kResetSafetyTimes = platform::ProcessState::add(
    "AdvertManager safety times", platform::ProcessState::kState, [] {
        AdvertManager::setSafetyTimes(AdvertManager::kDefaultCloseWatchdogSeconds,
                                      AdvertManager::kDefaultRequestSilenceSeconds);
    });
}  // namespace
