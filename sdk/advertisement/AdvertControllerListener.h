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
};
