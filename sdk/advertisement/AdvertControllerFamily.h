#pragma once
// One ad network's controllers in the SDK, registered against the network's
// source key of the platform's table (platform/ads/AdNetworkTable.h): how to
// make the controller of a placement's type for one "adList" entry, and how
// to start the network's client library for its vendor entry. The placement
// (addAdvertController) and the manager (initVendorByAppID) look families up
// here; each network's folder defines its own (topon/, admob/, unity/).
#include <memory>
#include <span>
#include <string>

#include "platform/Json.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertBaseController.h"
#include "sdk/advertisement/AdvertManager.h"

struct AdvertControllerFamily {
    const char* source;  // the network's source key
    // The controller for a placement of `type`; none for a type the family
    // does not serve (its refusal line is the placement's).
    std::unique_ptr<AdvertBaseController> (*make)(int type, const platform::JsonValue& cfgObj,
                                                  const std::string& appName, const std::string& appDesc,
                                                  bool ifDebug);
    // Starts the client library with the vendor entry's "appid"; its lines
    // carry the manager's tag.
    void (*start)(const VEMUString& appId, bool ifDebug);
};

std::span<const AdvertControllerFamily* const> advertControllerFamilies();
const AdvertControllerFamily* findAdvertControllerFamily(const std::string& source);

// The usual choice by placement type: banners, interstitials (which serve
// full-video placements too) and rewarded videos.
template <class Banner, class Interstitial, class Rewarded>
std::unique_ptr<AdvertBaseController> makeAdvertControllerOfType(int type, const platform::JsonValue& cfgObj,
                                                                 const std::string& appName,
                                                                 const std::string& appDesc, bool ifDebug) {
    switch (type) {
        case AdvertManager::ADTYPE_BANNER: return std::make_unique<Banner>(cfgObj, appName, appDesc, ifDebug);
        case AdvertManager::ADTYPE_INTERSTITIAL:
        case AdvertManager::ADTYPE_FULLVIDEO:
            return std::make_unique<Interstitial>(cfgObj, appName, appDesc, ifDebug);
        case AdvertManager::ADTYPE_REWARDVIDEO: return std::make_unique<Rewarded>(cfgObj, appName, appDesc, ifDebug);
        default: return nullptr;
    }
}

// Each network's family (defined in its folder).
const AdvertControllerFamily& topOnControllerFamily();
const AdvertControllerFamily& admobControllerFamily();
const AdvertControllerFamily& unityControllerFamily();
