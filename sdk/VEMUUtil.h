#pragma once
// VEMUUtil: the SDK's static utilities.
//
// One log operation with a fixed line format, typed access to the
// preferences store, the run counter, the device identifier, synchronous
// reads of shipped files and packaged resources, a download into a file, the
// request form of the configuration server and a helper that fills labels
// with localized texts. The class keeps no state of its own: everything it
// remembers lives in the preferences store (platform::Services::prefs()).
//
// Conventions shared by the whole SDK
// - "none" is std::nullopt: VEMUString is a text that may be absent.
// - Failures are results and log lines, never exceptions.
// - Main thread only (the log itself is thread-safe, so VEMULog may also be
//   called from an ad network's callback thread).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "engine/Task.h"
#include "platform/Http.h"

namespace engine {
class UIText;
}

// A text that may be none.
using VEMUString = std::optional<std::string>;

class VEMUUtil {
public:
    static constexpr const char* TAG = "VEMUUtil";

    static constexpr int LOG_TYPE_DEBUG = 1;
    static constexpr int LOG_TYPE_WARNING = 2;
    static constexpr int LOG_TYPE_ERROR = 3;
    static constexpr int LOG_TYPE_INFO = 5;  // there is no level 4

    static constexpr const char* PREFERENCE_TAG_ADCONFIG = "adconfig";
    static constexpr const char* PREFERENCE_TAG_GBCONFIG = "gbconfig";
    static constexpr const char* PREFERENCE_TAG_LASTSHOWINDEX = "last_show_index_";
    static constexpr const char* PREFERENCE_TAG_APPRUNCOUNT = "appruncount";

    // ---- logging
    // Writes exactly one line "VEMUMSG " + tag + " " + msg: level 3 on the
    // error channel, 2 on the warning channel, any other value on the
    // ordinary channel. Nothing is filtered. The caller builds the message
    // completely (see text() and boolText()).
    static void VEMULog(int type, std::string_view tag, std::string_view msg);

    // Message pieces: none reads as nothing; booleans as "True" / "False".
    static std::string text(const VEMUString& s) { return s ? *s : std::string(); }
    static const char* boolText(bool value) { return value ? "True" : "False"; }

    // True for none and for "" (a blank " " is not empty).
    static bool isNullorEmptyString(const VEMUString& s) { return !s || s->empty(); }

    // ---- preferences (one flat name space, persisted by the store itself)
    // The string under `tag`; none when it was never written.
    static VEMUString getPreferenceString(const std::string& tag);
    static void setPreferenceString(const std::string& tag, const std::string& value);
    // The integer under `tag`, or -1 when the key is absent.
    static int getPreferenceInt(const std::string& tag);
    static void setPreferenceInt(const std::string& tag, int value);
    static void delPreference(const std::string& tag);

    // Property AppRunCount: "appruncount" read with default -1, a negative
    // value reads 0 (so 0 before the first start). The setter stores as is.
    static int AppRunCount();
    static void AppRunCount(int value);

    // Property DeviceID: the device identifier as the platform reports it.
    static std::string DeviceID();

    // ---- shipped files and packaged resources
    // Whole text of streamingAssetsPath + "/" + filename, read synchronously
    // (where that folder is a URL, e.g. inside an Android package, fetched
    // with a GET polled to completion on the calling thread). None when
    // missing or unreadable; no line is written here.
    static VEMUString getStringFromStreamingAssets(const std::string& filename);
    // Text of the packaged resource named `filename` without extension
    // ("localizations/string"). Missing or empty: one error line
    // "Read Local Config file failed, confirm Resources/<filename>.* is exist."
    // and none.
    static VEMUString getStringFromAssets(const std::string& filename);

    // ---- download
    // Step sequence: GET `url` and write the body to the file at `filename`
    // (used exactly as passed, replaced whole). A network or HTTP error
    // writes no file and leaves an existing one untouched. Log lines:
    // "Download url <url>", "Download url <url> return ", then either
    // "QuelraNetLoader netRequest error <error>" (level 3) or
    // "Download file save file <filename>", and finally
    // "Download file return call". Takes its arguments by value because
    // the sequence outlives the call.
    static engine::Task netRequest(std::string url, std::string filename);

    // ---- configuration server request form
    // Fields in order: "did" (DeviceID), "package_name" (the global
    // configuration's "base_application_id" when not none, an empty text
    // included; otherwise the app's identifier), "channel" (the argument,
    // none as empty), "os" ("Android" on every platform). Logs
    // "getWebRequestParam did <did> package_name <name> channel <channel>".
    static platform::Form getWebRequestParam(const VEMUString& channel);

    // ---- localized labels
    // Label -> text id, in enumeration order.
    using LabelIds = std::vector<std::pair<engine::Ref<engine::UIText>, std::string>>;
    // Sets each live label's text to VEMULocalization::getString(id); a
    // label that is gone is skipped. An absent list (nullptr) does nothing.
    static void setString(const LabelIds* stringList);
    static void setString(const LabelIds& stringList) { setString(&stringList); }
};
