#pragma once
// VEMUManager: the SDK's static facade.
//
// This unit holds the facade's static state, the global configuration
// document (readGbConfig, getGBConfigString, the flags and strings taken from
// it), the configuration server's base address, and the facade's native calls
// (share, mail, quit, run count). The start-up, the remote configuration
// refresh and the level tracking with the ad facade are further operations
// of the same class, each in a VEMUManager<Topic>.cpp of its own that
// declares its operations in the marked section below.
//
// Lifetime: the state lives for the process; resetForTests() puts it back to
// the values of a fresh process. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/Json.h"
#include "sdk/VEMUGameIdentity.h"
#include "sdk/VEMUNativeBridge.h"
#include "sdk/VEMUPrivacy.h"
#include "sdk/VEMUUtil.h"
#include "sdk/VEMUVersion.h"

class AdvertManager;  // sdk/advertisement/AdvertManager.h
class AdvertListener;  // sdk/advertisement/AdvertListener.h
namespace engine {
class GameObject;
}

class VEMUManager {
public:
    static constexpr const char* TAG = "VEMUManager adver";

    // ---- static state (initial values as in a fresh process)
    static AdvertManager* m_adManager;  // set by the start-up; owned by its singleton
    static VEMUString m_appname;        // "appname", "" before any document
    static VEMUString m_appdesc;        // "appdesc"
    static VEMUString m_channel;        // "channel"
    static bool m_ifDebug;              // "debug", false at first
    static bool m_ifLocal;              // "uselocal", false at first
    static bool m_ifInit;               // true once the start-up has done its work
    static std::optional<platform::JsonValue> m_gbcfgJson;  // the document last read
    static bool isUnityMode;            // a flag games may set and read
    static std::string javaClassName;   // native class of the facade's calls

    // ---- properties
    static bool ifDebug() { return m_ifDebug; }
    static bool ifLocal() { return m_ifLocal; }
    static VEMUString channel() { return m_channel; }

    // ---- global configuration
    // Logs "read gbcfg " + text, then takes the document: it replaces the
    // current one and sets the app name, description and channel (none for
    // an absent key) and "debug" / "uselocal" only when present.
    // Returns true when the text was applied. None or empty text: false,
    // nothing changes (a caller that must treat an empty text as "nothing to
    // apply" checks for it first). A text that is not a JSON object: one
    // error line, false, and the document, strings and flags stay as they were.
    static bool readGbConfig(const VEMUString& cfgString);
    // None before any document; else key `tag` as text (strings unchanged,
    // numbers and booleans as their text, absent or null as none).
    static VEMUString getGBConfigString(const std::string& tag);

    // ---- configuration server and feedback address (build settings)
    // Base address (scheme and host, no trailing "/"): the run-time override
    // when set, else the environment variable DOMINOES_CONFIG_SERVER when
    // not empty, else the build setting DOM_CONFIG_SERVER_URL. An override
    // that is not an http(s) address is refused with an error line and the
    // build setting serves.
    static std::string serverBaseUrl();
    // For tests and staging; none clears the override.
    static void setServerBaseUrlOverride(const VEMUString& baseUrl);
    // The support mailbox of the feedback button (DOM_FEEDBACK_MAIL).
    static std::string feedbackMailAddress();

    // ---- native calls
    // Logs "shareString subject <s> body <b>", then native "shareString".
    static void shareString(const VEMUString& shareSubject, const VEMUString& shareBody);
    // Logs "mailString subject <s> body <b>" (not the address), then native "mailString".
    static void mailString(const VEMUString& address, const VEMUString& subject, const VEMUString& body);
    // Native "Quit" with the name of one of the caller's scene objects; no line.
    static void CallQuit(const VEMUString& objectName);
    // Native "setAppRunCount"; no line.
    static void setAppRunCount(int appRunCount);

    // ---- start-up, remote refresh, level tracking and ad facade
    // (declared here by the units that build them)

    // ======== start-up (VEMUManagerInit.cpp)
    // Once per process: logs "VEMUManager init"; the first call adds 1 to
    // the run counter, chooses the global configuration (the cached copy
    // "gbconfig" when its "channel" equals the shipped "gbcfg.json"'s, else
    // the shipped file; a copy that is not a JSON object counts as absent,
    // with one error line; a cached copy without "channel" counts as another
    // channel), reads it and creates the ad manager with the app name,
    // description and debug flag now current. True when it did the work,
    // false on every later call (which changes nothing).
    static bool init();
    // The document choice and read of init() alone, from the two copies'
    // texts (the cached "gbconfig", the shipped "gbcfg.json"; none for
    // absent): its log lines, then readGbConfig on the chosen copy, or the
    // error line "Can not find gbcfg.json". True when a document was taken.
    // `why`, when given, receives which copy was taken and why, in words.
    static bool readStartupConfig(const VEMUString& cached, const VEMUString& shipped, std::string* why = nullptr);

    // ======== level tracking, ad facade, end-of-level ad policy (VEMUManagerLevel.cpp)
    // Every operation here needs init() to have run. Times are local ticks of
    // the platform clock (virtual in headless runs). hostObject is the
    // caller's scene object (may be none); it is passed on to the placement.
    using HostObject = engine::Ref<engine::GameObject>;

    static constexpr const char* AD_LEVELEND_INTERTISITIAL = "levelend_it";
    static constexpr const char* ADVERTPARAM_PREFIX = "advertparam";
    static constexpr const char* ADVERTPARAM_LL_SUFFIX = "lowerlevel";
    static constexpr const char* ADVERTPARAM_LI_SUFFIX = "levelinterval";
    static constexpr const char* ADVERTPARAM_LCT_SUFFIX = "levelcoolingtime";

    // Level start times by level text (memory only, never removed).
    static std::map<std::string, int64_t> m_levelTimeDic;
    // Level number of the last levelStart (0 before any).
    static int m_levelNum;
    // Every "advertparam..." entry of the global configuration as text; none
    // until first use, then fixed for the process.
    static std::optional<std::map<std::string, std::string>> m_advertParam;
    // Placement -> ticks of its last show by the policy (0: consulted, not shown yet).
    static std::map<std::string, int64_t> m_advertCoolingTimeTable;

    // Records the start time and number, preloads "levelend_it" when it is not
    // ready, reports the level with status "0" and "level<level>_enter".
    static void levelStart(const HostObject& hostObject, const std::string& level, int levelNum,
                           const VEMUString& user_level);
    // level none or levelNum < 0: the last start's number. duration none: the
    // time since the level's start. Reports status "1" ("-1" for a failure)
    // and "level<level>_success" ("_fail"); with ifShowAd, "iner_arrive" and,
    // when the policy started the interstitial, "iner_trigger".
    static void levelSuccess(const HostObject& hostObject, VEMUString level, int levelNum, VEMUString duration,
                             const VEMUString& user_level, bool ifShowAd);
    static void levelFailure(const HostObject& hostObject, VEMUString level, int levelNum, VEMUString duration,
                             const VEMUString& user_level, bool ifShowAd);
    // Whole milliseconds since the level's last start, or "0" when it never started.
    static std::string getLevelDuration(const std::string& level);

    // Ad facade: false (with "can not find placement name <name>") for a
    // position the ad configuration lacks. The forms without a listener take
    // hostObject's component that implements AdvertListener, if any.
    static bool isLoadAdvertment(const std::string& placementname);
    static bool loadAdvertment(const std::string& placementname, const HostObject& hostObject);
    static bool loadAdvertment(const std::string& placementname, const HostObject& hostObject,
                               AdvertListener* listener);
    static bool showAdvertment(const std::string& placementname, const HostObject& hostObject);
    static bool showAdvertment(const std::string& placementname, const HostObject& hostObject,
                               AdvertListener* listener);
    // Shows when ready (event "ADSHOW_<p>_show"), else loads ("ADSHOW_<p>_load") and returns false.
    static bool showOrLoadAdvertment(const std::string& placement, const HostObject& hostObject);
    static bool showOrLoadAdvertment(const std::string& placement, const HostObject& hostObject,
                                     AdvertListener* listener);
    // True when ready; otherwise starts a load and returns false.
    static bool loadAdvertmentIfNot(const std::string& placement, const HostObject& hostObject);
    static bool loadAdvertmentIfNot(const std::string& placement, const HostObject& hostObject,
                                    AdvertListener* listener);

    // The end-of-level decision for placement P at `level` (< 0: the last
    // start's number): lowest level, the level-end countdown kept in the
    // preference "advertparam_<P>_levelinterval" (absent: -1), the cooling
    // time. True when the placement's show was started.
    static bool showOrLoadAdvertmentByParam(const std::string& placement, const HostObject& hostObject, int level);
    static void readAdvertParam();
    // The parameter as a decimal integer; 0 when absent, and 0 with one
    // warning line when its text is not a decimal integer.
    static int getAdvertIntParam(const std::string& paramName);
    static int getAdvertParamLowestLevel(const std::string& placement);
    static int getAdvertParamLevelInterval(const std::string& placement);
    static int getAdvertParamLevelCoolingTime(const std::string& placement);
    // True when no cooling time is set, at the first check, or when strictly
    // more whole seconds than the cooling time passed since the last show.
    static bool ifAdvertShowCooled(const std::string& placement);
    // Stamps the placement's show time (only once it has been checked).
    static void setAdvertShowCoolingTime(const std::string& placement);

    // Callback parameter "<placement>|<number>": returns the number and sets
    // `placement`. No "|": the whole text and -1; a number that is not
    // decimal: the first piece and -1; each with one warning line.
    static int parseAdvertParam(const std::string& param, std::string& placement);
    // None for none; else the text before the first "|" (all of it without one).
    static VEMUString getPlacementByCallbackParam(const VEMUString& param);

    // -- remote configuration refresh (VEMUManagerRemote.cpp)
    static constexpr const char* REMOTE_GBCONFIG_PATH = "/appserver/index.php/GetGBConfig";
    // What one refresh did, handed to the game's completion callback.
    struct RemoteConfigResult {
        bool globalChanged = false;  // a new global document was applied, cached and passed to the native side
        bool adChanged = false;      // a new ad document was applied (placements rebuilt) and cached
        std::string error;           // why a request or reply failed, in words; empty when none did
        bool changed() const { return globalChanged || adChanged; }
    };
    using RemoteConfigDone = std::function<void(const RemoteConfigResult&)>;
    // Step sequence: posts the request form (getWebRequestParam with the
    // current channel) to serverBaseUrl() + REMOTE_GBCONFIG_PATH. A reply that
    // differs from the cached "gbconfig" is applied (readGbConfig), stored
    // under "gbconfig" and passed to the native "setGBConfig", in that order;
    // then AdvertManager::updateRemoteConfig runs with the channel current
    // then, and this sequence ends with it. A reply that is not a JSON object
    // (an empty one excepted) changes nothing and ends the sequence there.
    // Needs init() to have run (it uses the ad manager): before it, one
    // error line and the sequence ends at once.
    // `done`, when given, is called once on the main thread when the
    // sequence ends (also before init() and when a request fails). It is not
    // called when the sequence is dropped unfinished (its owner destroyed).
    static engine::Task updateRemoteConfig();
    static engine::Task updateRemoteConfig(RemoteConfigDone done);
    // -- end of remote configuration refresh

    // -- privacy (VEMUPrivacy.cpp; sdk/VEMUPrivacy.h says what each choice does)
    // Stores the choices in the preferences ("privacy_consent",
    // "privacy_childdirected", "privacy_underageofconsent",
    // "privacy_donotsell"), writes one line and hands them to every ad
    // network. Any time, before init() too.
    static void setPrivacy(const VEMUPrivacy& privacy);
    // The stored choices; the defaults for what is absent or unreadable.
    static VEMUPrivacy privacy();
    // -- end of privacy

    // ======== for the game: identity, SDK version, typed configuration values (VEMUManagerGame.cpp)
    // Takes the game's identity (VEMUGameIdentity.h); call it before init().
    // An empty member keeps its default (an empty app id with one warning
    // line: the game is then announced as the build's). A member that is too long or holds
    // characters it may not keeps its default with one error line naming it.
    // After init(): one error line, nothing changes. True when every member
    // given was taken.
    static bool setGameIdentity(const VEMUGameIdentity& identity);
    // The identity in use, defaults filled in (the name: the text for "appname").
    static VEMUGameIdentity gameIdentity();
    // Its application id alone (no string table lookup).
    static std::string gameAppId();
    // VEMU_SDK_VERSION.
    static const char* sdkVersion() { return VEMU_SDK_VERSION; }

    // Typed values of the global configuration in use (shipped, cached or
    // refreshed; what getGBConfigString reads). An absent key or a JSON null
    // yields `defaultValue` silently; a value of another type yields it with
    // one warning line "<getter> <key> is <type>, not <wanted>; using the
    // default <value>". Before init(): one error line and the default.
    // Int: a JSON integer in int range or a text of decimal digits (the
    // server writes numbers as text: "advertparam..." : "2").
    static int getConfigInt(const std::string& key, int defaultValue);
    // Bool: a JSON boolean or the text "true" / "false".
    static bool getConfigBool(const std::string& key, bool defaultValue);
    // String: a JSON string.
    static std::string getConfigString(const std::string& key, const std::string& defaultValue);
    // Any JSON value (objects and arrays included), as it stands.
    static platform::JsonValue getConfigJson(const std::string& key, const platform::JsonValue& defaultValue = nullptr);

    // True once init() has run. Otherwise one error line "<what> before
    // VEMUManager init, call VEMUManager::init() first" and false: every
    // operation that needs the start-up asks this first.
    static bool requireInit(const std::string& what);
    // ======== end of the game's block

    // Back to the state of a fresh process: the start-up and configuration
    // fields above and the level and policy state (VEMUManagerLevel.cpp).
    static void resetForTests();

private:
    static void resetLevelState();  // VEMUManagerLevel.cpp
    static const VEMUJavaClass& javaClass();
    static std::optional<VEMUJavaClass> m_AJClass;
    static VEMUString m_serverBaseUrlOverride;
    static VEMUGameIdentity m_identity;  // as the game set it (empty: default)
};
