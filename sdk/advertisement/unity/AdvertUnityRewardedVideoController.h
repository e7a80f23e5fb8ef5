#pragma once
// "Unity" rewarded-video controller: the interstitial's behaviour, with the
// completed result paying the reward before the finish. Main thread.
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"

class AdvertUnityRewardedVideoController : public AdvertUnityInterstitialController {
public:
    static constexpr const char* TAG = "UnityRewardController adver";

    AdvertUnityRewardedVideoController(const platform::JsonValue& cfgObj, const std::string& appName,
                                       const std::string& appDesc, bool ifDebug);

protected:
    void finishedCompleted() override;
};
