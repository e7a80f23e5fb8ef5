#pragma once
// Our simulated client library of the "Unity" ad network.
//
// After initialize() the library readies every placement id it knows by
// itself (a placement becomes known when it is first asked about or shown,
// or through setKnownPlacements) and tells its listeners each time one is
// ready; after each show it readies the placement again. A show says
// whether it is a rewarded one (reported with that format). The
// listener set is shared: every listener hears every event of every
// placement id. Banners report through the callbacks of the option records
// passed with each load and show.
//
// Threads: call on the main thread. Callbacks are posted through the
// dispatcher function (the SDK installs one that posts to the engine's main
// thread queue); without one they run inline. Listeners are held weakly.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/SimAdServer.h"
#include "platform/ads/SimulatedNetwork.h"

namespace platform::ads {

enum class UnityShowResult { Failed, Skipped, Finished };

class UnityAdsListener {
public:
    virtual ~UnityAdsListener() = default;
    virtual void onUnityAdsReady(const std::string& placementId) = 0;
    virtual void onUnityAdsDidError(const std::string& message) = 0;
    virtual void onUnityAdsDidStart(const std::string& placementId) = 0;
    virtual void onUnityAdsDidFinish(const std::string& placementId, UnityShowResult result) = 0;
};

enum class UnityBannerPosition { TopCenter, BottomCenter };

struct UnityBannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

struct UnityBannerOptions {
    std::function<void()> showCallback;
    std::function<void()> hideCallback;
    std::function<void()> clickCallback;
};

class UnityAds : public SimulatedNetwork {
public:
    using Dispatcher = std::function<void(std::function<void()>)>;

    UnityAds();
    ~UnityAds() override;
    UnityAds(const UnityAds&) = delete;
    UnityAds& operator=(const UnityAds&) = delete;

    void setDispatcher(Dispatcher dispatcher);

    void initialize(const std::string& gameId, bool testMode);
    bool isInitialized() const;
    int initCount() const;
    bool testMode() const;

    void addListener(std::weak_ptr<UnityAdsListener> listener);
    size_t listenerCount() const;  // live ones
    bool isReady(const std::string& placementId);
    // The local time (platform clock ticks) at which the placement became
    // ready, or none while it is not ready. Asks nothing of the network.
    std::optional<int64_t> readySince(const std::string& placementId) const;
    // A rewarded show pays (a completed watch finishes as Finished) with the
    // server's rewardRate; an unpaid one finishes as Skipped.
    void show(const std::string& placementId, AdFormat format = AdFormat::Interstitial);

    void bannerSetPosition(UnityBannerPosition position);
    void bannerLoad(const std::string& placementId, const UnityBannerLoadOptions& options);
    void bannerShow(const std::string& placementId, const UnityBannerOptions& options);
    void bannerHide(bool destroy);

    SimAdServer& server() override;
    void setPresenter(std::shared_ptr<AdPresenter> presenter) override;
    // Placement ids the library readies by itself from the start.
    void setKnownPlacements(const std::vector<std::string>& placementIds);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

}  // namespace platform::ads
