/*
 * Connects the shared TopOn load and show flow to the network's rewarded-video service. Requests
 * go out through the two private methods, and the service's events come back as reports to the
 * base. Showing, earning the reward and closing are separate events, each with its own report.
 */
#pragma once
// "TopOn" rewarded-video controller. Readiness is its own load state.
// Network events arrive through TopOnEventRouter, on the main thread.
#include "platform/ads/TopOn.h"
#include "sdk/advertisement/topon/AdvertTopOnController.h"

class AdvertTopOnRewardedVideoController : public AdvertTopOnController,
                                           public platform::ads::TopOnRewardedVideoListener {
public:
    static constexpr const char* TAG = "TopOnRewaredController adver";

    AdvertTopOnRewardedVideoController(const platform::JsonValue& cfgObj, const std::string& appName,
                                       const std::string& appDesc, bool ifDebug);

    // Overridden only to log each check.
    bool Loaded() override;

    // TopOnRewardedVideoListener (main thread)
    void onRewardedVideoAdLoaded(const std::string& unit) override;
    void onRewardedVideoAdLoadFail(const std::string& unit, const std::string& code, const std::string& message) override;
    void onRewardedVideoAdPlayStart(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onRewardedVideoAdPlayEnd(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onRewardedVideoAdPlayFail(const std::string& unit, const std::string& code, const std::string& message) override;
    // isReward is not used; a reward counts only when onReward arrives.
    void onRewardedVideoAdPlayClosed(const std::string& unit, bool isReward,
                                     const platform::ads::TopOnCallbackInfo& info) override;
    void onRewardedVideoAdPlayClicked(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onReward(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;

private:
    // Called by the shared load() only after startLoad has agreed, so no check for a pending
    // request is needed here.
    void requestLoad() override;
    void requestShow() override;
};
