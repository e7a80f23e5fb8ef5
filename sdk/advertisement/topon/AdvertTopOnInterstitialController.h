/*
 * Connects the shared TopOn load and show flow to the network's interstitial service. The base
 * class decides when a request may go out, the two private methods send it, and the listener
 * methods turn the service's events into reports to the base. The constructor registers the object
 * for its ad unit, so it can receive events before its first load.
 */
#pragma once
// "TopOn" interstitial controller (also serves full-video placements).
// Readiness is its own load state. Network events arrive through
// TopOnEventRouter, on the main thread.
#include "platform/ads/TopOn.h"
#include "sdk/advertisement/topon/AdvertTopOnController.h"

class AdvertTopOnInterstitialController : public AdvertTopOnController,
                                          public platform::ads::TopOnInterstitialListener {
public:
    static constexpr const char* TAG = "TopOnIntersController adver";

    AdvertTopOnInterstitialController(const platform::JsonValue& cfgObj, const std::string& appName,
                                      const std::string& appDesc, bool ifDebug);

    // TopOnInterstitialListener (main thread)
    void onInterstitialAdLoad(const std::string& unit) override;
    void onInterstitialAdLoadFail(const std::string& unit, const std::string& code, const std::string& message) override;
    void onInterstitialAdShow(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    // A show that fails after show() has returned true is reported here.
    void onInterstitialAdFailedToShow(const std::string& unit) override;
    void onInterstitialAdClose(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onInterstitialAdClick(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    // The three video events are logged only; they change neither the load state nor what the
    // placement hears.
    void onInterstitialAdStartPlayingVideo(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onInterstitialAdEndPlayingVideo(const std::string& unit, const platform::ads::TopOnCallbackInfo& info) override;
    void onInterstitialAdFailedToPlayVideo(const std::string& unit, const std::string& code,
                                           const std::string& message) override;

private:
    void requestLoad() override;
    void requestShow() override;
};
