#include "sdk/advertisement/topon/TopOnEventRouter.h"

#include <algorithm>
#include <unordered_map>

#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"

namespace {
using namespace platform::ads;

template <class Listener>
class Router : public Listener, public std::enable_shared_from_this<Router<Listener>> {
public:
    void add(const std::string& unit, Listener* target, std::weak_ptr<void> life) {
        auto& entries = m_byUnit[unit];
        std::erase_if(entries, [](const Entry& e) { return e.life.expired(); });
        entries.push_back({target, std::move(life), AdvertManager::currentConfigurationPass()});
    }

protected:
    // Called on the network's thread: hand the event to the main thread.
    template <class F>
    void post(const std::string& unit, F call) {
        std::weak_ptr<Router> weak = this->weak_from_this();
        AdvertNetworks::toMainThread([weak, unit, call = std::move(call)] {
            if (auto router = weak.lock()) router->route(unit, call);
        });
    }

private:
    struct Entry {
        Listener* target;
        std::weak_ptr<void> life;
        int pass;
    };

    template <class F>
    void route(const std::string& unit, const F& call) {
        auto it = m_byUnit.find(unit);
        if (it == m_byUnit.end()) return;
        int pass = AdvertManager::currentConfigurationPass();
        // Targets first: a controller's reaction may build or register others.
        std::vector<std::pair<Listener*, std::weak_ptr<void>>> targets;
        for (auto& e : it->second)
            if (e.pass == pass && !e.life.expired()) targets.emplace_back(e.target, e.life);
        for (auto& [target, life] : targets)
            if (!life.expired()) call(*target);
    }

    std::unordered_map<std::string, std::vector<Entry>> m_byUnit;
};

using Info = TopOnCallbackInfo;
using S = const std::string&;

class BannerRouter final : public Router<TopOnBannerListener> {
public:
    void onAdLoad(S unit) override {
        post(unit, [unit = std::string(unit)](TopOnBannerListener& l) { l.onAdLoad(unit); });
    }
    void onAdLoadFail(S unit, S code, S message) override {
        post(unit, [u = std::string(unit), c = std::string(code), m = std::string(message)](TopOnBannerListener& l) {
            l.onAdLoadFail(u, c, m);
        });
    }
    void onAdImpress(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](TopOnBannerListener& l) { l.onAdImpress(u, info); });
    }
    void onAdClick(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](TopOnBannerListener& l) { l.onAdClick(u, info); });
    }
    void onAdAutoRefresh(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](TopOnBannerListener& l) { l.onAdAutoRefresh(u, info); });
    }
    void onAdAutoRefreshFail(S unit, S code, S message) override {
        post(unit, [u = std::string(unit), c = std::string(code), m = std::string(message)](TopOnBannerListener& l) {
            l.onAdAutoRefreshFail(u, c, m);
        });
    }
    void onAdClose(S unit) override {
        post(unit, [u = std::string(unit)](TopOnBannerListener& l) { l.onAdClose(u); });
    }
    void onAdCloseButtonTapped(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](TopOnBannerListener& l) { l.onAdCloseButtonTapped(u, info); });
    }
};

class InterstitialRouter final : public Router<TopOnInterstitialListener> {
public:
    using L = TopOnInterstitialListener;
    void onInterstitialAdLoad(S unit) override {
        post(unit, [u = std::string(unit)](L& l) { l.onInterstitialAdLoad(u); });
    }
    void onInterstitialAdLoadFail(S unit, S code, S message) override {
        post(unit, [u = std::string(unit), c = std::string(code), m = std::string(message)](L& l) {
            l.onInterstitialAdLoadFail(u, c, m);
        });
    }
    void onInterstitialAdShow(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onInterstitialAdShow(u, info); });
    }
    void onInterstitialAdFailedToShow(S unit) override {
        post(unit, [u = std::string(unit)](L& l) { l.onInterstitialAdFailedToShow(u); });
    }
    void onInterstitialAdClose(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onInterstitialAdClose(u, info); });
    }
    void onInterstitialAdClick(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onInterstitialAdClick(u, info); });
    }
    void onInterstitialAdStartPlayingVideo(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onInterstitialAdStartPlayingVideo(u, info); });
    }
    void onInterstitialAdEndPlayingVideo(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onInterstitialAdEndPlayingVideo(u, info); });
    }
    void onInterstitialAdFailedToPlayVideo(S unit, S code, S message) override {
        post(unit, [u = std::string(unit), c = std::string(code), m = std::string(message)](L& l) {
            l.onInterstitialAdFailedToPlayVideo(u, c, m);
        });
    }
};

class RewardedRouter final : public Router<TopOnRewardedVideoListener> {
public:
    using L = TopOnRewardedVideoListener;
    void onRewardedVideoAdLoaded(S unit) override {
        post(unit, [u = std::string(unit)](L& l) { l.onRewardedVideoAdLoaded(u); });
    }
    void onRewardedVideoAdLoadFail(S unit, S code, S message) override {
        post(unit, [u = std::string(unit), c = std::string(code), m = std::string(message)](L& l) {
            l.onRewardedVideoAdLoadFail(u, c, m);
        });
    }
    void onRewardedVideoAdPlayStart(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onRewardedVideoAdPlayStart(u, info); });
    }
    void onRewardedVideoAdPlayEnd(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onRewardedVideoAdPlayEnd(u, info); });
    }
    void onRewardedVideoAdPlayFail(S unit, S code, S message) override {
        post(unit, [u = std::string(unit), c = std::string(code), m = std::string(message)](L& l) {
            l.onRewardedVideoAdPlayFail(u, c, m);
        });
    }
    void onRewardedVideoAdPlayClosed(S unit, bool isReward, const Info& info) override {
        post(unit, [u = std::string(unit), isReward, info](L& l) { l.onRewardedVideoAdPlayClosed(u, isReward, info); });
    }
    void onRewardedVideoAdPlayClicked(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onRewardedVideoAdPlayClicked(u, info); });
    }
    void onReward(S unit, const Info& info) override {
        post(unit, [u = std::string(unit), info](L& l) { l.onReward(u, info); });
    }
};

template <class R, class Service>
R& registered(std::shared_ptr<R>& router, Service& service) {
    if (!router) router = std::make_shared<R>();
    // One registration per format service; a fresh network gets it again.
    if (service.listener() != router) service.setListener(router);
    return *router;
}
}  // namespace

void TopOnEventRouting::addBanner(const VEMUString& unit, TopOnBannerListener* controller, std::weak_ptr<void> life) {
    static std::shared_ptr<BannerRouter> router;
    auto& r = registered(router, AdvertNetworks::hub().topOn().banner());
    if (unit) r.add(*unit, controller, std::move(life));
}

void TopOnEventRouting::addInterstitial(const VEMUString& unit, TopOnInterstitialListener* controller,
                                        std::weak_ptr<void> life) {
    static std::shared_ptr<InterstitialRouter> router;
    auto& r = registered(router, AdvertNetworks::hub().topOn().interstitial());
    if (unit) r.add(*unit, controller, std::move(life));
}

void TopOnEventRouting::addRewardedVideo(const VEMUString& unit, TopOnRewardedVideoListener* controller,
                                         std::weak_ptr<void> life) {
    static std::shared_ptr<RewardedRouter> router;
    auto& r = registered(router, AdvertNetworks::hub().topOn().rewardedVideo());
    if (unit) r.add(*unit, controller, std::move(life));
}
