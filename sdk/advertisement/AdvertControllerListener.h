#pragma once
// AdvertControllerListener: what a controller tells its placement (which
// implements it) about its ad. Called on the main thread only: network
// events are handed over to the main thread before they reach a controller.
// Held weakly by the controller.
#include <string>

#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertWeakRef.h"

class AdvertBaseController;

class AdvertControllerListener : public virtual AdvertLifeToken {
public:
    ~AdvertControllerListener() override = default;
    virtual void onAdLoaded(AdvertBaseController& controller) = 0;
    virtual void onAdShowed(AdvertBaseController& controller) = 0;
    virtual void onAdClicked(AdvertBaseController& controller) = 0;
    virtual void onAdRewarded(AdvertBaseController& controller, const std::string& message) = 0;
    virtual void onAdError(AdvertBaseController& controller, const VEMUString& error) = 0;
    virtual void onAdFinish(AdvertBaseController& controller) = 0;
    // The show the controller asked of its network did not happen, told by a
    // network event that has no life-event hook of its own (a TopOn or Admob
    // interstitial that fails to show). No analytics event goes with it.
    virtual void onAdShowFailed(AdvertBaseController& controller, const VEMUString& error) {
        (void)controller;
        (void)error;
    }
};
