#pragma once
// Our simulated client library of the "TopOn" ad network.
//
// One process-wide service per format (banner, interstitial, rewarded video);
// each service holds exactly one listener, and registering another replaces
// it. Every event names the unit it concerns.
//
// Threads: call the services on the main thread. Every listener call comes
// from the network's own callback thread (never the main thread), in the
// order the events happened; a listener must hand the event over to the main
// thread before it touches game or SDK state. The listener is held strongly
// by its service until replaced.
//
// Simulation: loads are answered by the network's SimAdServer (fill, latency,
// failures, step mode). A unit that loaded holds one ad until it is shown.
// Shown ads go to the installed AdPresenter; a rewarded video watched to the
// end pays when the server's reward roll says so.
#include <any>
#include <map>
#include <memory>
#include <string>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/CallbackThread.h"
#include "platform/ads/SimAdServer.h"
#include "platform/ads/SimulatedNetwork.h"

namespace platform::ads {

// The banner size record passed in a banner load's extras.
struct TopOnBannerSize {
    int width = 0;
    int height = 0;
    bool usesPixel = false;
};
using TopOnExtras = std::map<std::string, std::any>;
using TopOnStringExtras = std::map<std::string, std::string>;

inline constexpr const char* kTopOnBannerSizeKey = "banner_ad_size_struct";  // -> TopOnBannerSize
inline constexpr const char* kTopOnBannerTop = "top";
inline constexpr const char* kTopOnBannerBottom = "bottom";

// Details that come with an event.
struct TopOnCallbackInfo {
    std::string network = "TopOn";
    std::string unit;
    std::string toString() const { return "{\"network\":\"" + network + "\",\"unit\":\"" + unit + "\"}"; }
};

class TopOnBannerListener {
public:
    virtual ~TopOnBannerListener() = default;
    virtual void onAdLoad(const std::string& unit) = 0;
    virtual void onAdLoadFail(const std::string& unit, const std::string& code, const std::string& message) = 0;
    virtual void onAdImpress(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onAdClick(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onAdAutoRefresh(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onAdAutoRefreshFail(const std::string& unit, const std::string& code, const std::string& message) = 0;
    virtual void onAdClose(const std::string& unit) = 0;
    virtual void onAdCloseButtonTapped(const std::string& unit, const TopOnCallbackInfo& info) = 0;
};

class TopOnInterstitialListener {
public:
    virtual ~TopOnInterstitialListener() = default;
    virtual void onInterstitialAdLoad(const std::string& unit) = 0;
    virtual void onInterstitialAdLoadFail(const std::string& unit, const std::string& code, const std::string& message) = 0;
    virtual void onInterstitialAdShow(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onInterstitialAdFailedToShow(const std::string& unit) = 0;
    virtual void onInterstitialAdClose(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onInterstitialAdClick(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onInterstitialAdStartPlayingVideo(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onInterstitialAdEndPlayingVideo(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onInterstitialAdFailedToPlayVideo(const std::string& unit, const std::string& code,
                                                   const std::string& message) = 0;
};

class TopOnRewardedVideoListener {
public:
    virtual ~TopOnRewardedVideoListener() = default;
    virtual void onRewardedVideoAdLoaded(const std::string& unit) = 0;
    virtual void onRewardedVideoAdLoadFail(const std::string& unit, const std::string& code, const std::string& message) = 0;
    virtual void onRewardedVideoAdPlayStart(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onRewardedVideoAdPlayEnd(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onRewardedVideoAdPlayFail(const std::string& unit, const std::string& code, const std::string& message) = 0;
    virtual void onRewardedVideoAdPlayClosed(const std::string& unit, bool isReward, const TopOnCallbackInfo& info) = 0;
    virtual void onRewardedVideoAdPlayClicked(const std::string& unit, const TopOnCallbackInfo& info) = 0;
    virtual void onReward(const std::string& unit, const TopOnCallbackInfo& info) = 0;
};

class TopOn : public SimulatedNetwork {
public:
    struct Core;

    class BannerService {
    public:
        void setListener(std::shared_ptr<TopOnBannerListener> listener);
        std::shared_ptr<TopOnBannerListener> listener() const;
        void loadBannerAd(const std::string& unit, const TopOnExtras& extras);
        void showBannerAd(const std::string& unit, const std::string& position);
        void hideBannerAd(const std::string& unit);
        void removeBannerAd(const std::string& unit);
        bool hasAdReady(const std::string& unit) const;

    private:
        friend class TopOn;
        Core* m_core = nullptr;
    };

    class InterstitialService {
    public:
        void setListener(std::shared_ptr<TopOnInterstitialListener> listener);
        std::shared_ptr<TopOnInterstitialListener> listener() const;
        void loadInterstitialAd(const std::string& unit, const TopOnStringExtras& extras);
        void showInterstitialAd(const std::string& unit);
        bool hasInterstitialAdReady(const std::string& unit) const;

    private:
        friend class TopOn;
        Core* m_core = nullptr;
    };

    class RewardedVideoService {
    public:
        void setListener(std::shared_ptr<TopOnRewardedVideoListener> listener);
        std::shared_ptr<TopOnRewardedVideoListener> listener() const;
        void loadVideoAd(const std::string& unit, const TopOnStringExtras& extras);
        void showAd(const std::string& unit);
        bool hasAdReady(const std::string& unit) const;

    private:
        friend class TopOn;
        Core* m_core = nullptr;
    };

    TopOn();
    ~TopOn() override;
    TopOn(const TopOn&) = delete;
    TopOn& operator=(const TopOn&) = delete;

    void setChannel(const std::string& channel);
    void setLogDebug(bool debug);
    // Returns at once; loads work whether or not it was called (the simulated
    // server does not check the app).
    void initSDK(const std::string& appId, const std::string& appKey);
    bool initialized() const;
    int initCount() const;

    BannerService& banner() { return m_banner; }
    InterstitialService& interstitial() { return m_interstitial; }
    RewardedVideoService& rewardedVideo() { return m_rewardedVideo; }

    SimAdServer& server() override;
    CallbackThread& callbacks();
    void setPresenter(std::shared_ptr<AdPresenter> presenter) override;
    void waitIdle() override { callbacks().waitIdle(); }

private:
    std::shared_ptr<Core> m_core;
    BannerService m_banner;
    InterstitialService m_interstitial;
    RewardedVideoService m_rewardedVideo;
};

}  // namespace platform::ads
