#pragma once
// "Admob" interstitial controller (also serves full-video placements). Every
// load makes a new interstitial object; readiness is asked of it. An object
// whose ad is still on screen when the next load comes is kept until its
// closed event, then released. Events reach the handlers on the main thread.
#include <memory>
#include <vector>

#include "platform/ads/Admob.h"
#include "sdk/advertisement/admob/AdvertAdmobFullScreenController.h"

class AdvertAdmobInterstitialController : public AdvertAdmobFullScreenController {
public:
    static constexpr const char* TAG = "AdmobIntersController";

    AdvertAdmobInterstitialController(const platform::JsonValue& cfgObj, const std::string& appName,
                                      const std::string& appDesc, bool ifDebug);
    ~AdvertAdmobInterstitialController() override;

    bool load(const HostObject& hostObject, AdvertControllerListener* listener) override;

    using Sender = std::shared_ptr<platform::ads::AdmobAd>;
    void HandleOnAdLoaded(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    void HandleOnAdFailedToLoad(const Sender& sender, const platform::ads::AdmobAdErrorEventArgs& args);
    void HandleOnAdOpened(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    void HandleOnAdClosed(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    // The ad never came on screen: the placement hears it, no analytics event.
    void HandleOnAdFailedToShow(const Sender& sender, const platform::ads::AdmobAdErrorEventArgs& args);
    void HandleOnAdLeavingApplication(const Sender& sender, const platform::ads::AdmobEventArgs& args);

    const std::shared_ptr<platform::ads::AdmobInterstitialAd>& interstitialAd() const { return m_InterstitialAd; }
    size_t retiredOnScreen() const { return m_retired.size(); }

private:
    platform::ads::AdmobFullScreenAd* fullScreenAd() const override { return m_InterstitialAd.get(); }

    std::shared_ptr<platform::ads::AdmobInterstitialAd> m_InterstitialAd;
    std::vector<std::shared_ptr<platform::ads::AdmobInterstitialAd>> m_retired;  // on screen, replaced
};
