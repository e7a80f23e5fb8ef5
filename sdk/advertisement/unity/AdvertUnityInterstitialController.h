#pragma once
// "Unity" interstitial controller (also serves full-video placements). It
// requests nothing: the library readies its placement id by itself. It is
// one of the library's listeners for the rest of the run and takes the
// events of its own placement id (and every error). A controller made for a
// placement id that the library already reports ready (a later configuration
// pass, after the library readied it for an earlier controller) starts loaded,
// aged from the library's ready time, since no ready event will come for it.
// Main thread.
#include "platform/ads/UnityAds.h"
#include "sdk/advertisement/AdvertBaseController.h"

class AdvertUnityInterstitialController : public AdvertBaseController, public platform::ads::UnityAdsListener {
public:
    static constexpr const char* TAG = "UnityIntersController adver";

    AdvertUnityInterstitialController(const platform::JsonValue& cfgObj, const std::string& appName,
                                      const std::string& appDesc, bool ifDebug);

    bool load(const HostObject& hostObject, AdvertControllerListener* listener) override;
    bool Loaded() override;
    bool show(const HostObject& hostObject, AdvertControllerListener* listener) override;

    void onUnityAdsReady(const std::string& placementId) override;
    void onUnityAdsDidError(const std::string& message) override;
    void onUnityAdsDidStart(const std::string& placementId) override;
    void onUnityAdsDidFinish(const std::string& placementId, platform::ads::UnityShowResult result) override;

protected:
    // For subclasses: their own type and name are in place before the
    // library's readiness is taken (so its line names the right class).
    AdvertUnityInterstitialController(const platform::JsonValue& cfgObj, const std::string& appName,
                                      const std::string& appDesc, bool ifDebug, int type, const char* name);
    bool isOwn(const std::string& placementId) const;
    virtual void finishedCompleted();
};
