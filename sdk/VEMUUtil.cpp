/*
 * Wraps the platform services for the rest of the SDK: log lines, preferences, shipped files,
 * downloads and the configuration request form. Most calls pass straight through to a service and
 * add a fixed line format, a default value or a way to report absence. Results come back directly,
 * except for netRequest(), which is a coroutine that reports its outcome only in the log.
 */
#include "sdk/VEMUUtil.h"

#include <climits>

#include "engine/UI.h"
#include "platform/Services.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"

void VEMUUtil::VEMULog(int type, std::string_view tag, std::string_view msg) {
    std::string line;
    // 9 is the eight characters of "VEMUMSG " plus the space after the tag.
    line.reserve(9 + tag.size() + msg.size());
    line.append("VEMUMSG ").append(tag).append(" ").append(msg);
    // Debug, info and unknown levels all stay on this channel.
    platform::LogChannel channel = platform::LogChannel::Ordinary;
    if (type == LOG_TYPE_ERROR)
        channel = platform::LogChannel::Error;
    else if (type == LOG_TYPE_WARNING)
        channel = platform::LogChannel::Warning;
    platform::Services::log().write(channel, line);
}

VEMUString VEMUUtil::getPreferenceString(const std::string& tag) { return platform::Services::prefs().getString(tag); }

void VEMUUtil::setPreferenceString(const std::string& tag, const std::string& value) {
    platform::Services::prefs().setString(tag, value);
}

namespace {
// Limits a stored number to the int range instead of letting the cast change its value: 3000000000
// reads as 2147483647.
int clampToInt(int64_t value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
}  // namespace

// A stored -1 cannot be told apart from an absent key.
int VEMUUtil::getPreferenceInt(const std::string& tag) { return clampToInt(platform::Services::prefs().getInt(tag, -1)); }

void VEMUUtil::setPreferenceInt(const std::string& tag, int value) { platform::Services::prefs().setInt(tag, value); }

void VEMUUtil::delPreference(const std::string& tag) { platform::Services::prefs().remove(tag); }

int VEMUUtil::AppRunCount() {
    int count = getPreferenceInt(PREFERENCE_TAG_APPRUNCOUNT);
    // An absent counter arrives as -1 and must read as 0 runs.
    return count < 0 ? 0 : count;
}

void VEMUUtil::AppRunCount(int value) { setPreferenceInt(PREFERENCE_TAG_APPRUNCOUNT, value); }

std::string VEMUUtil::DeviceID() { return platform::Services::device().deviceId(); }

VEMUString VEMUUtil::getStringFromStreamingAssets(const std::string& filename) {
    std::string location = platform::Services::files().streamingAssetsPath() + "/" + filename;
    // A "://" in the location decides the route: without it the text is read as an ordinary file,
    // with it the request below is used.
    if (location.find("://") == std::string::npos) return platform::Services::files().readText(location);

    // The shipped files are inside the app package: fetch them like a web
    // resource and wait for the answer right here (start-up only, small files).
    auto& http = platform::Services::http();
    // The loop blocks the calling thread and calls poll() itself, so that the request can move on
    // while nothing else runs. It ends only when the request is done, whether it succeeded or
    // failed.
    auto request = http.get(location);
    while (!request->isDone()) http.poll();
    if (request->result().outcome != platform::HttpOutcome::Success) return std::nullopt;
    return request->result().body;
}

VEMUString VEMUUtil::getStringFromAssets(const std::string& filename) {
    VEMUString text = platform::Services::files().readResource(filename);
    // An empty resource is treated like a missing one, so a caller that gets a text can rely on it
    // having content.
    if (!isNullorEmptyString(text)) return text;
    VEMULog(LOG_TYPE_ERROR, TAG, "Read Local Config file failed, confirm Resources/" + filename + ".* is exist.");
    return std::nullopt;
}

engine::Task VEMUUtil::netRequest(std::string url, std::string filename) {
    VEMULog(LOG_TYPE_DEBUG, TAG, "Download url " + url);
    // The client writes into a side file and renames it over `filename` only
    // on success, so a failed download leaves an existing file as it was.
    auto request = platform::Services::http().download(url, filename);
    co_await engine::waitFor(request);
    // Written before the outcome is looked at, so this line appears for failed downloads too, as
    // does the closing line.
    VEMULog(LOG_TYPE_DEBUG, TAG, "Download url " + url + " return ");
    if (request->result().outcome != platform::HttpOutcome::Success) {
        VEMULog(LOG_TYPE_ERROR, TAG, "QuelraNetLoader netRequest error " + request->result().error);
    } else {
        VEMULog(LOG_TYPE_DEBUG, TAG, "Download file save file " + filename);
    }
    VEMULog(LOG_TYPE_DEBUG, TAG, "Download file return call");
}

platform::Form VEMUUtil::getWebRequestParam(const VEMUString& channel) {
    std::string did = DeviceID();
    VEMUString baseId = VEMUManager::getGBConfigString("base_application_id");
    // Only a missing entry falls back to the app's own identifier; an entry that is present but
    // empty is sent as it is.
    std::string packageName = baseId ? *baseId : VEMUManager::gameAppId();
    std::string channelText = text(channel);
    VEMULog(LOG_TYPE_DEBUG, TAG,
            "getWebRequestParam did " + did + " package_name " + packageName + " channel " + channelText);
    return {{"did", did}, {"package_name", packageName}, {"channel", channelText}, {"os", "Android"}};
}

void VEMUUtil::setString(const LabelIds* stringList) {
    if (!stringList) return;
    for (const auto& [label, id] : *stringList) {
        // The reference yields null once its label is gone, and the text is looked up for live
        // labels only.
        if (engine::UIText* text = label.get()) text->text = VEMULocalization::getString(id);
    }
}
