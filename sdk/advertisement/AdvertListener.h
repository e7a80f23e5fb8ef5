#pragma once
// AdvertListener: what a placement tells its caller about the ads it shows.
//
// Every call carries the placement's own ad type and position name, whatever
// the controller that caused it. Calls come on the main thread, one at a
// time, from inside the placement's event handling; a listener must not
// destroy the placement. The placement holds the listener weakly: a listener
// that is destroyed (its scene unloaded) is simply not called any more.
#include <string>

#include "sdk/advertisement/AdvertWeakRef.h"

class AdvertListener : public virtual AdvertLifeToken {
public:
    ~AdvertListener() override = default;
    virtual void onAdLoaded(int type, const std::string& position) = 0;
    virtual void onAdShowed(int type, const std::string& position) = 0;
    virtual void onAdClicked(int type, const std::string& position) = 0;
    virtual void onAdRewarded(int type, const std::string& position) = 0;
    // A show that cannot happen or failed: the refusal's reason or the
    // network's text. Each show asked for ends in exactly one onAdError or
    // onAdFinished.
    virtual void onAdError(int type, const std::string& position, const std::string& error) = 0;
    virtual void onAdFinished(int type, const std::string& position) = 0;
};
