#pragma once
// AdvertManager: the single object at the top of the ad mediation.
//
// getInstance makes the singleton (once, under the class's lock) and runs a
// configuration pass over the ad configuration (the cached "adconfig" or the
// shipped "adcfg.json"): it registers and starts the listed networks and
// builds one AdvertPlacement per position, each with its controllers. A
// second pass (a server refresh) moves the current placements to the backup
// map and builds a new set; a third is refused after its vendor step.
//
// Ownership and lifetime: the singleton owns both placement maps and all
// that is in them; nothing is ever removed. getPlacement's pointers stay
// valid for the process (destroyInstance, for tests, ends them all).
//
// Threads: main thread, except that the singleton's creation is locked.
// Network events reach the placements on the main thread only (see
// docs/ads.md).
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Task.h"
#include "platform/Json.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertPlacement.h"

struct VEMURemoteFetch;  // sdk/VEMURemoteRequest.h

// Placements by position name, in creation order, with constant-time lookup.
class AdvertPlacementMap {
public:
    using Entry = std::pair<std::string, std::unique_ptr<AdvertPlacement>>;
    AdvertPlacement* find(const std::string& position) const {
        auto it = m_index.find(position);
        return it == m_index.end() ? nullptr : m_entries[it->second].second.get();
    }
    AdvertPlacement& add(const std::string& position, std::unique_ptr<AdvertPlacement> placement) {
        m_index.emplace(position, m_entries.size());
        m_entries.emplace_back(position, std::move(placement));
        return *m_entries.back().second;
    }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};

class AdvertManager {
public:
    // Ad type codes (4 has no constant).
    static constexpr int ADTYPE_SPLASH = 1;
    static constexpr int ADTYPE_BANNER = 2;
    static constexpr int ADTYPE_INTERSTITIAL = 3;
    static constexpr int ADTYPE_REWARDVIDEO = 5;
    static constexpr int ADTYPE_FULLVIDEO = 6;

    // Ad source keys, compared exactly.
    static constexpr const char* ADSOURCE_TOPON = "TopOn";
    static constexpr const char* ADSOURCE_ADMOB = "Admob";
    static constexpr const char* ADSOURCE_UNITY = "Unity";
    static constexpr const char* ADSOURCE_VIVO = "vivo";
    static constexpr const char* ADSOURCE_GDT = "GDT";
    static constexpr const char* ADSOURCE_TT = "TT";

    static constexpr const char* TAG = "AdvertManager";
    static constexpr const char* LOCALPATHNAME = "Vemu/";
    static constexpr const char* ADAPPID = "appid";
    static constexpr const char* ADPOSITION_DEFSPLASH = "splash_position";
    static constexpr const char* ADPOSITION_DEFSETUPBANNER = "setupbanner_position";
    static constexpr const char* ADPOSITION_DEFSETUPRETINTERSTITIAL = "setupinterstitial_position";
    static constexpr int ADLAUNCHTIME_DEFSPLASH = 1;
    static constexpr int ADLAUNCHTIME_DEFSETUPBANNER = 1;
    static constexpr int ADLAUNCHTIME_DEFSETUPRETINTERSTITIAL = 1;
    static constexpr const char* PERMISSION_READ_PHONE_STATE = "android.permission.READ_PHONE_STATE";
    static constexpr const char* PERMISSION_WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";

    // Keys of the ad configuration document.
    static constexpr const char* CFG_TAG_VENDORLIST = "vendorList";
    static constexpr const char* CFG_TAG_APPID = "appid";
    static constexpr const char* CFG_TAG_NAME = "name";
    static constexpr const char* CFG_TAG_TYPE = "type";
    static constexpr const char* CFG_TAG_NOTINIT = "notinit";
    static constexpr const char* CFG_TAG_PLACEMENTLIST = "placeList";
    static constexpr const char* CFG_TAG_PLACEMENTPLAYMODEL = "playModel";
    static constexpr const char* CFG_TAG_PLACEMENTLAUNCHTIME = "launchTime";
    static constexpr const char* CFG_TAG_PLACEMENTIFSHOW = "show";
    static constexpr const char* CFG_TAG_ADLIST = "adList";
    static constexpr const char* CFG_TAG_ADSOURCE = "source";

    virtual ~AdvertManager() = default;
    AdvertManager(const AdvertManager&) = delete;
    AdvertManager& operator=(const AdvertManager&) = delete;

    // ---- the singleton
    // The singleton, or none with the level 3 line "getInstance return null".
    static AdvertManager* Instance();
    // Creates the singleton on first use (ifDebug counts only then), stores
    // a non-none app name and description, and runs a configuration pass over
    // the cached or shipped document. Every call runs the pass again.
    static AdvertManager* getInstance(const VEMUString& appName, const VEMUString& appDesc, bool ifDebug);
    // Ends the singleton and everything it owns (tests, shutdown).
    static void destroyInstance();

    const std::string& AppName() const { return m_appName; }
    const std::string& AppDesc() const { return m_appDesc; }
    // Lowest launch limit over the current placements; -1 without any.
    int MinValidLaunchtime() const;

    // ---- configuration
    // One configuration pass; true when the document was taken. nullptr, a
    // value that is not an object, a "vendorList" or "placeList" that is not
    // an array count as absent.
    virtual bool libInitByJConfig(const platform::JsonValue* config);
    bool libInitByJConfig(const platform::JsonValue& config) { return libInitByJConfig(&config); }
    // A pass over a document's text: text that is not JSON (too large or too
    // deep included) is a document that is none ("libInitByJConfig param null").
    bool libInitByJConfigText(const std::string& configText);
    virtual AdvertPlacement* createPlacement(int type, const VEMUString& position, int showType, int validLaunchTimes,
                                             bool ifShow);
    virtual AdvertPlacement* getPlacement(const VEMUString& position);
    void initVendorByAppID(const VEMUString& source, const VEMUString& appId, bool notinit);
    using VendorParam = std::map<std::string, std::map<std::string, std::string>>;
    void initVendor(const VEMUString& source, const VendorParam& param);
    // The app id recorded for a source (itself possibly none); none when the
    // source was never registered.
    virtual VEMUString getAppId(const std::string& source) const;

    // ---- ad safety (what the networks do not give)
    // A full-screen ad shown this long without its close is closed by the
    // placement's watchdog (default 120 s); a load request unanswered this
    // long logs one warning (default 60 s). 0 or less: off.
    static double closeWatchdogSeconds();
    static double requestSilenceSeconds();
    static void setSafetyTimes(double closeWatchdogSeconds, double requestSilenceSeconds);
    static constexpr double kDefaultCloseWatchdogSeconds = 120;
    static constexpr double kDefaultRequestSilenceSeconds = 60;

    // ---- permissions
    static void addNeededPermission(std::vector<std::string>& permissionList, const std::string& permission);
    virtual void getNeededPermissionByAdSource(const std::string& source, std::vector<std::string>& permissionList);

    // ---- mappings
    static int getPlaceTypeByConfig(const VEMUString& type);
    static int getPlayModelByConfig(const VEMUString& model);
    static std::string getAdTtypeString(int adtype);

    // Registers every "TopOn" app key of an ad configuration document with
    // the log's masking set, so no line that carries the document shows it.
    // Call before logging a document (the configuration pass does it itself).
    static void registerConfigSecrets(const platform::JsonValue& config);
    static void registerConfigSecrets(const std::string& configText);

    // Number of configuration passes that built placements (TopOn routes its
    // events to the controllers of the latest one); 0 without a singleton.
    static int currentConfigurationPass();

    // -- remote configuration and start-up sequences (AdvertManagerRemote.cpp)
    static constexpr const char* REMOTE_ADCONFIG_PATH = "/appserver/index.php/GetADConfig";
    // Step sequence: posts VEMUUtil::getWebRequestParam(channel) to
    // VEMUManager::serverBaseUrl() + REMOTE_ADCONFIG_PATH. A reply that
    // differs from the cached "adconfig" runs a configuration pass and is
    // stored under "adconfig" only when the pass takes it; a reply that is
    // not a JSON object gets one error line and changes nothing. `outcome`,
    // when given, receives what the fetch found and whether the reply was taken.
    engine::Task updateRemoteConfig(VEMUString channel, std::shared_ptr<VEMURemoteFetch> outcome = nullptr);
    // Step sequences for the start-up positions "splash_position",
    // "setupbanner_position" and "setupinterstitial_position": the first step
    // (when the engine starts the sequence) looks the position up and calls
    // its loadAndShow; the sequence ends one frame later. A missing position
    // gets one error line and ends the sequence at once. The listener is
    // held weakly until the first step.
    engine::Task LoadAndShowSplash(AdvertPlacement::HostObject hostObject, AdvertWeakRef<AdvertListener> listener);
    engine::Task LoadSetupBanner(AdvertPlacement::HostObject hostObject, AdvertWeakRef<AdvertListener> listener);
    engine::Task LoadSetupInterstitial(AdvertPlacement::HostObject hostObject,
                                       AdvertWeakRef<AdvertListener> listener);
    // close() of "splash_position" / "setupbanner_position"; false with one
    // error line when the position is missing.
    virtual bool closeSplash();
    virtual bool CloseSetupBanner();
    // -- end of remote configuration and start-up sequences

    // ---- state, read-only
    const std::string& localPath() const { return m_localPath; }
    bool ifDebug() const { return m_ifDebug; }
    const std::map<std::string, VEMUString>& vendorList() const { return m_vendorList; }
    const AdvertPlacementMap& placementList() const { return m_placementList; }
    const AdvertPlacementMap* bkplacementList() const { return m_bkplacementList.get(); }

protected:
    AdvertManager(const VEMUString& appName, const VEMUString& appDesc, bool ifDebug);

    std::string m_localPath;
    std::string m_appName;
    std::string m_appDesc;
    bool m_ifDebug = false;
    std::map<std::string, VEMUString> m_vendorList;
    AdvertPlacementMap m_placementList;
    std::unique_ptr<AdvertPlacementMap> m_bkplacementList;
    int m_configurationPass = 0;

    static std::atomic<AdvertManager*> m_Instance;

private:
    void addPlacementEntry(const platform::JsonValue& entry);
    static std::mutex s_lock;
    static std::unique_ptr<AdvertManager> s_owner;
};
