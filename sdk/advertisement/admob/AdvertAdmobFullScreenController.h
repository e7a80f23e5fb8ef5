#pragma once
// What the two full-screen "Admob" controllers (interstitial, rewarded
// video) share: readiness is asked of the current ad object, and a show
// after the base's checks asks that object to show.
#include "platform/ads/Admob.h"
#include "sdk/advertisement/AdvertBaseController.h"

class AdvertAdmobFullScreenController : public AdvertBaseController {
public:
    using AdvertBaseController::AdvertBaseController;

    bool Loaded() override;
    bool show(const HostObject& hostObject, AdvertControllerListener* listener) override;

protected:
    // The object of the latest load (none before the first).
    virtual platform::ads::AdmobFullScreenAd* fullScreenAd() const = 0;
};
