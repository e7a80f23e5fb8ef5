#pragma once
// "Admob" rewarded-video controller. Every load makes a new rewarded-ad
// object (the previous one is dropped, not destroyed: the library keeps it
// while its ad is on screen, and its late events still arrive). Readiness is
// asked of the current object. Events reach the handlers on the main thread.
#include <memory>

#include "platform/ads/Admob.h"
#include "sdk/advertisement/admob/AdvertAdmobFullScreenController.h"

class AdvertAdmobRewardedVideoController : public AdvertAdmobFullScreenController {
public:
    static constexpr const char* TAG = "AdmobRewaredController";

    AdvertAdmobRewardedVideoController(const platform::JsonValue& cfgObj, const std::string& appName,
                                       const std::string& appDesc, bool ifDebug);

    bool load(const HostObject& hostObject, AdvertControllerListener* listener) override;

    using Sender = std::shared_ptr<platform::ads::AdmobAd>;
    void HandleRewardedAdLoaded(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    void HandleRewardedAdFailedToLoad(const Sender& sender, const platform::ads::AdmobAdErrorEventArgs& args);
    void HandleRewardedAdOpening(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    void HandleRewardedAdFailedToShow(const Sender& sender, const platform::ads::AdmobAdErrorEventArgs& args);
    void HandleUserEarnedReward(const Sender& sender, const platform::ads::AdmobReward& reward);
    void HandleRewardedAdClosed(const Sender& sender, const platform::ads::AdmobEventArgs& args);

    const std::shared_ptr<platform::ads::AdmobRewardedAd>& rewardedAd() const { return m_RewardedAd; }

private:
    platform::ads::AdmobFullScreenAd* fullScreenAd() const override { return m_RewardedAd.get(); }

    std::shared_ptr<platform::ads::AdmobRewardedAd> m_RewardedAd;
};
