#pragma once
// "Unity" banner controller: loads at the top centre with its load options,
// shows with its show options; the library reports through the options'
// callbacks on the main thread. Readiness is the library's answer.
#include "platform/ads/UnityAds.h"
#include "sdk/advertisement/AdvertBaseController.h"

class AdvertUnityBannerController : public AdvertBaseController {
public:
    static constexpr const char* TAG = "UnityBannerController adver";

    AdvertUnityBannerController(const platform::JsonValue& cfgObj, const std::string& appName,
                                const std::string& appDesc, bool ifDebug);

    bool load(const HostObject& hostObject, AdvertControllerListener* listener) override;
    bool Loaded() override;
    bool show(const HostObject& hostObject, AdvertControllerListener* listener) override;
    bool close() override;

    // Option callbacks (main thread).
    void onBannerLoaded();
    void onBannerError(const std::string& message);
    void onBannerShown();
    void onBannerHidden();

private:
    platform::ads::UnityBannerOptions m_options;
    platform::ads::UnityBannerLoadOptions m_loadOptions;
};
