#pragma once
// The one listener of each "TopOn" format service.
//
// The TopOn library holds a single listener per format, but names the unit of
// every event. The SDK registers one router per format and each TopOn
// controller with the router of its format, under its unit id. An event,
// delivered on the network's callback thread, is posted to the engine's main
// thread; there it reaches every live controller of that unit that was built
// by the latest configuration pass (those of a replaced pass hear nothing).
//
// Threads: the listener operations may be called from any thread; add() and
// the routing run on the main thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/TopOn.h"
#include "sdk/VEMUUtil.h"

class TopOnEventRouter {
public:
    static void addBanner(const VEMUString& unit, platform::ads::TopOnBannerListener* controller,
                          std::weak_ptr<void> life);
    static void addInterstitial(const VEMUString& unit, platform::ads::TopOnInterstitialListener* controller,
                                std::weak_ptr<void> life);
    static void addRewardedVideo(const VEMUString& unit, platform::ads::TopOnRewardedVideoListener* controller,
                                 std::weak_ptr<void> life);
};
