#pragma once
// "Admob" banner controller. Every load makes a new banner view at the
// bottom edge, which the library displays once its ad has arrived; the view's
// events are handed over to the main thread before they reach the handlers.
// Ready from the current view's loaded event until close() or the next load.
#include <memory>

#include "platform/ads/Admob.h"
#include "sdk/advertisement/AdvertBaseController.h"

class AdvertAdmobBannerController : public AdvertBaseController {
public:
    static constexpr const char* TAG = "AdmobBannerController";

    AdvertAdmobBannerController(const platform::JsonValue& cfgObj, const std::string& appName,
                                const std::string& appDesc, bool ifDebug);
    ~AdvertAdmobBannerController() override;

    bool load(const HostObject& hostObject, AdvertControllerListener* listener) override;
    bool Loaded() override;
    bool close() override;

    // Handlers (main thread), each with the event's sender and arguments.
    using Sender = std::shared_ptr<platform::ads::AdmobAd>;
    void HandleOnAdLoaded(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    void HandleOnAdFailedToLoad(const Sender& sender, const platform::ads::AdmobAdErrorEventArgs& args);
    void HandleOnAdOpened(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    void HandleOnAdClosed(const Sender& sender, const platform::ads::AdmobEventArgs& args);
    void HandleOnAdLeavingApplication(const Sender& sender, const platform::ads::AdmobEventArgs& args);

    const std::shared_ptr<platform::ads::AdmobBannerView>& bannerAd() const { return m_BannerAd; }

private:
    std::shared_ptr<platform::ads::AdmobBannerView> m_BannerAd;
    bool m_bannerReady = false;
};
