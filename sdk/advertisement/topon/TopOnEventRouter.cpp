/*
 * Carries TopOn's events from the network's thread to the controllers on the main thread. Each ad
 * format has one router, which is the listener its service knows; controllers register with it
 * under their ad unit. An event's arguments are copied, the call is queued for the main thread,
 * and there it reaches the controllers of that unit that are still alive and belong to the current
 * configuration pass. The routers are created at the first registration and dropped when the
 * networks are reset.
 */
#include "sdk/advertisement/topon/TopOnEventRouter.h"

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "platform/ProcessState.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"

namespace {
using namespace platform::ads;

template <class Listener>
class Router : public Listener, public std::enable_shared_from_this<Router<Listener>> {
public:
    // m_byUnit has no lock: route() reads it on the main thread, so add() must be called there
    // too.
    void add(const std::string& unit, Listener* target, std::weak_ptr<void> life) {
        auto& entries = m_byUnit[unit];
        // Dead controllers are cleared out only here, and only for the unit being registered;
        // elsewhere they are merely skipped.
        std::erase_if(entries, [](const Entry& e) { return e.life.expired(); });
        // The entry is stamped with the pass in force now. Once the pass moves on, say from 1 to
        // 2, this target gets no more events, even if it is still alive.
        entries.push_back({target, std::move(life), AdvertManager::currentConfigurationPass()});
    }

protected:
    // Called on the network's thread: copies the event's arguments and hands
    // the call of `event` on every target of `unit` to the main thread.
    template <class... Params, class... Args>
    void relay(void (Listener::*event)(Params...), const std::string& unit, const Args&... args) {
        // Works only for a router owned by a shared_ptr, which registered() ensures through
        // make_shared. The queued task holds it weakly, so it does not keep a dropped router
        // alive.
        std::weak_ptr<Router> weak = this->weak_from_this();
        // The tuple holds decayed copies because the network's references may be gone by the time
        // the main thread runs the task.
        AdvertNetworks::toMainThread([weak, event, unit, copies = std::make_tuple(std::decay_t<Args>(args)...)] {
            // Holding the router here keeps it alive for the whole delivery, even if a
            // controller's reaction triggers a reset.
            if (auto router = weak.lock())
                router->route(unit, [&](Listener& target) {
                    // The unit goes first, then the unpacked tuple: for onAdLoadFail it holds code
                    // and message, giving onAdLoadFail(unit, code, message). For onAdLoad it is
                    // empty.
                    std::apply([&](const auto&... a) { (target.*event)(unit, a...); }, copies);
                });
        });
    }

private:
    struct Entry {
        // Not owned, and to be used only after `life` has been checked.
        Listener* target;
        std::weak_ptr<void> life;
        int pass;
    };

    template <class F>
    void route(const std::string& unit, const F& call) {
        auto it = m_byUnit.find(unit);
        // An event for a unit nobody registered is dropped silently.
        if (it == m_byUnit.end()) return;
        int pass = AdvertManager::currentConfigurationPass();
        // Targets first: a controller's reaction may build or register others.
        std::vector<std::pair<Listener*, std::weak_ptr<void>>> targets;
        for (auto& e : it->second)
            if (e.pass == pass && !e.life.expired()) targets.emplace_back(e.target, e.life);
        // Life is checked again just before each call: if the first target's reaction destroys the
        // second, the second is skipped. The pass is not compared again.
        for (auto& [target, life] : targets)
            if (!life.expired()) call(*target);
    }

    std::unordered_map<std::string, std::vector<Entry>> m_byUnit;
};

using Info = TopOnCallbackInfo;
using S = const std::string&;

// The overrides run on the network's thread and do nothing but relay, so no controller code runs
// there.
class BannerRouter final : public Router<TopOnBannerListener> {
public:
    using L = TopOnBannerListener;
    void onAdLoad(S unit) override { relay(&L::onAdLoad, unit); }
    void onAdLoadFail(S unit, S code, S message) override { relay(&L::onAdLoadFail, unit, code, message); }
    void onAdImpress(S unit, const Info& info) override { relay(&L::onAdImpress, unit, info); }
    void onAdClick(S unit, const Info& info) override { relay(&L::onAdClick, unit, info); }
    void onAdAutoRefresh(S unit, const Info& info) override { relay(&L::onAdAutoRefresh, unit, info); }
    void onAdAutoRefreshFail(S unit, S code, S message) override {
        relay(&L::onAdAutoRefreshFail, unit, code, message);
    }
    void onAdClose(S unit) override { relay(&L::onAdClose, unit); }
    void onAdCloseButtonTapped(S unit, const Info& info) override { relay(&L::onAdCloseButtonTapped, unit, info); }
};

class InterstitialRouter final : public Router<TopOnInterstitialListener> {
public:
    using L = TopOnInterstitialListener;
    void onInterstitialAdLoad(S unit) override { relay(&L::onInterstitialAdLoad, unit); }
    void onInterstitialAdLoadFail(S unit, S code, S message) override {
        relay(&L::onInterstitialAdLoadFail, unit, code, message);
    }
    void onInterstitialAdShow(S unit, const Info& info) override { relay(&L::onInterstitialAdShow, unit, info); }
    void onInterstitialAdFailedToShow(S unit) override { relay(&L::onInterstitialAdFailedToShow, unit); }
    void onInterstitialAdClose(S unit, const Info& info) override { relay(&L::onInterstitialAdClose, unit, info); }
    void onInterstitialAdClick(S unit, const Info& info) override { relay(&L::onInterstitialAdClick, unit, info); }
    void onInterstitialAdStartPlayingVideo(S unit, const Info& info) override {
        relay(&L::onInterstitialAdStartPlayingVideo, unit, info);
    }
    void onInterstitialAdEndPlayingVideo(S unit, const Info& info) override {
        relay(&L::onInterstitialAdEndPlayingVideo, unit, info);
    }
    void onInterstitialAdFailedToPlayVideo(S unit, S code, S message) override {
        relay(&L::onInterstitialAdFailedToPlayVideo, unit, code, message);
    }
};

class RewardedRouter final : public Router<TopOnRewardedVideoListener> {
public:
    using L = TopOnRewardedVideoListener;
    void onRewardedVideoAdLoaded(S unit) override { relay(&L::onRewardedVideoAdLoaded, unit); }
    void onRewardedVideoAdLoadFail(S unit, S code, S message) override {
        relay(&L::onRewardedVideoAdLoadFail, unit, code, message);
    }
    void onRewardedVideoAdPlayStart(S unit, const Info& info) override {
        relay(&L::onRewardedVideoAdPlayStart, unit, info);
    }
    void onRewardedVideoAdPlayEnd(S unit, const Info& info) override { relay(&L::onRewardedVideoAdPlayEnd, unit, info); }
    void onRewardedVideoAdPlayFail(S unit, S code, S message) override {
        relay(&L::onRewardedVideoAdPlayFail, unit, code, message);
    }
    // isReward travels in the tuple along with info, so the target gets both in the original
    // order.
    void onRewardedVideoAdPlayClosed(S unit, bool isReward, const Info& info) override {
        relay(&L::onRewardedVideoAdPlayClosed, unit, isReward, info);
    }
    void onRewardedVideoAdPlayClicked(S unit, const Info& info) override {
        relay(&L::onRewardedVideoAdPlayClicked, unit, info);
    }
    void onReward(S unit, const Info& info) override { relay(&L::onReward, unit, info); }
};

// Returns the format's router, creating it when there is none, and makes sure the service reports
// to it. After a reset the new router differs from the service's listener, so it is set again.
template <class R, class Service>
R& registered(std::shared_ptr<R>& router, Service& service) {
    if (!router) router = std::make_shared<R>();
    // One registration per format service; a fresh network gets it again.
    if (service.listener() != router) service.setListener(router);
    return *router;
}

// One router per format for the process; a reset drops them (and with them
// every registration and every event still on its way).
std::shared_ptr<BannerRouter> g_banner;
std::shared_ptr<InterstitialRouter> g_interstitial;
std::shared_ptr<RewardedRouter> g_rewarded;

// The flag's value is of no interest; it exists so that its initializer registers the reset action
// at program start.
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("TopOnEventRouter", platform::ProcessState::kNetworks, [] {
        g_banner.reset();
        g_interstitial.reset();
        g_rewarded.reset();
    });
}  // namespace

void TopOnEventRouter::addBanner(const VEMUString& unit, TopOnBannerListener* controller, std::weak_ptr<void> life) {
    auto& r = registered(g_banner, AdvertNetworks::hub().topOn().banner());
    // A null unit adds no entry, so that controller gets no events, though by then the router has
    // already been attached to the service. The same holds for the other two formats.
    if (unit) r.add(*unit, controller, std::move(life));
}

void TopOnEventRouter::addInterstitial(const VEMUString& unit, TopOnInterstitialListener* controller,
                                        std::weak_ptr<void> life) {
    auto& r = registered(g_interstitial, AdvertNetworks::hub().topOn().interstitial());
    if (unit) r.add(*unit, controller, std::move(life));
}

void TopOnEventRouter::addRewardedVideo(const VEMUString& unit, TopOnRewardedVideoListener* controller,
                                         std::weak_ptr<void> life) {
    auto& r = registered(g_rewarded, AdvertNetworks::hub().topOn().rewardedVideo());
    if (unit) r.add(*unit, controller, std::move(life));
}
