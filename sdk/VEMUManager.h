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
#include <optional>
#include <string>

#include "platform/Json.h"
#include "sdk/VEMUNativeBridge.h"
#include "sdk/VEMUUtil.h"

class AdvertManager;  // sdk/advertisement/AdvertManager.h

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

    // -- remote configuration refresh (VEMUManagerRemote.cpp)
    static constexpr const char* REMOTE_GBCONFIG_PATH = "/appserver/index.php/GetGBConfig";
    // Step sequence: posts the request form (getWebRequestParam with the
    // current channel) to serverBaseUrl() + REMOTE_GBCONFIG_PATH. A reply that
    // differs from the cached "gbconfig" is applied (readGbConfig), stored
    // under "gbconfig" and passed to the native "setGBConfig", in that order;
    // then AdvertManager::updateRemoteConfig runs with the channel current
    // then, and this sequence ends with it. A reply that is not a JSON object
    // (an empty one excepted) changes nothing and ends the sequence there.
    // Needs init() to have run (it uses the ad manager).
    static engine::Task updateRemoteConfig();
    // -- end of remote configuration refresh

    // Back to the state of a fresh process.
    static void resetForTests();

private:
    static const VEMUJavaClass& javaClass();
    static std::optional<VEMUJavaClass> m_AJClass;
    static VEMUString m_serverBaseUrlOverride;
};
