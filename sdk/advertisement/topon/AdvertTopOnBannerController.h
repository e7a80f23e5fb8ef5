#pragma once
// "TopOn" banner controller: readiness is its own load state; it shows itself
// at every loaded event, at the top or the bottom edge ("bannerPosition").
// Network events arrive through TopOnEventRouter, on the main thread.
#include "platform/ads/TopOn.h"
#include "sdk/advertisement/topon/AdvertTopOnController.h"

class AdvertTopOnBannerController : public AdvertTopOnController, public platform::ads::TopOnBannerListener {
public:
    static constexpr const char* TAG = "TopOnBannerController adver";
    static constexpr const char* CFG_TAG_BANNERPOSITION = "bannerPosition";
    static constexpr const char* CFG_TAG_BP_TOPCENTER = "TopCenter";
    static constexpr const char* CFG_TAG_BP_BOTTOMCENTER = "BottomCenter";
    static constexpr int BANNER_HEIGHT = 100;  // pixels

    AdvertTopOnBannerController(const platform::JsonValue& cfgObj, const std::string& appName,
                                const std::string& appDesc, bool ifDebug);

    bool close() override;

    // TopOnBannerListener (main thread)
    void onAdLoad(const std::string& unit) override;
    void onAdLoadFail(const std::string& unit, const std::string& code, const std::string& message) override;
    void onAdImpress(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onAdClick(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onAdAutoRefresh(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onAdAutoRefreshFail(const std::string& unit, const std::string& code, const std::string& message) override;
    void onAdClose(const std::string& unit) override;
    void onAdCloseButtonTapped(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;

private:
    void requestLoad() override;
    void requestShow() override;
};
