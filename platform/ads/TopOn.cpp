/*
 * Simulates an ad network whose banner, interstitial and rewarded services share one Core, which
 * holds the ad server, callback thread, listeners, stock and ads on screen. A load goes to the
 * server, and its outcome later fills the stock and is posted to the listener. A show checks the
 * stock, records an id with begin(), posts the opening event and calls display(); the presenter
 * then reports back by that id. State changes on the calling thread, while listeners run on the
 * callback thread in the order posted. A presenter must be set before a show, or nothing opens.
 */
#include "platform/ads/TopOn.h"

#include <set>

namespace platform::ads {

namespace {
constexpr const char* kNotReadyCode = "4001";
constexpr const char* kNotReadyMessage = "No ad ready to show";
}  // namespace

// Held by shared_ptr so that pending loads and the presenter can be given weak references, which
// lapse when the Core goes.
struct TopOn::Core : AdPresentationClient, std::enable_shared_from_this<Core> {
    struct Shown {
        AdFormat format;
        std::string unit;
        bool pays = false;      // rewarded: decided when shown
        bool rewarded = false;  // rewarded: the reward went out
    };

    SimAdServer server{"TopOn"};
    CallbackThread thread{"TopOn"};
    std::shared_ptr<AdPresenter> presenter;
    std::string channel;
    bool debug = false;
    bool initialized = false;
    int initCount = 0;

    std::shared_ptr<TopOnBannerListener> bannerListener;
    std::shared_ptr<TopOnInterstitialListener> interstitialListener;
    std::shared_ptr<TopOnRewardedVideoListener> rewardedListener;

    // Units with a loaded ad. Each unit is held once, so two fills before a show still allow only
    // one interstitial or rewarded show.
    std::set<std::string> bannerStock, interstitialStock, rewardedStock;
    // Unit to presentation id. A banner's entry here and its entry in `shown` are removed
    // together, on close and on hide.
    std::map<std::string, uint64_t> bannersOnScreen;
    // Presentations still open, by id. A report for an id that is not here is ignored, such as a
    // late click after hideBannerAd().
    std::map<uint64_t, Shown> shown;

    // The listener is taken on the main thread, so the callback thread only
    // runs the call itself.
    template <class L, class F>
    void deliver(const std::shared_ptr<L>& listener, F call) {
        // With no listener set the event is dropped; it is not kept for one set later.
        if (!listener) return;
        // The closure shares ownership of the listener, so an event already posted still reaches
        // the old listener after setListener() replaces it.
        thread.post([listener, call = std::move(call)] { call(*listener); });
    }

    static TopOnCallbackInfo info(const std::string& unit) { return {"TopOn", unit}; }

    template <class F>
    void requestLoad(const std::string& unit, F onOutcome) {
        // The server is a member of Core, so a strong reference inside its pending completion
        // would form a cycle and keep the Core alive.
        std::weak_ptr<Core> weak = weak_from_this();
        server.requestLoad(unit, [weak, unit, onOutcome](const LoadOutcome& outcome) {
            if (auto core = weak.lock()) onOutcome(*core, unit, outcome);
        });
    }

    // A presentation is recorded before it reaches the presenter, which may
    // report back at once; its opening events go out before any such report.
    uint64_t begin(const Shown& s) {
        // 0 tells the caller that there is no presenter; real ids start at 1.
        if (!presenter) return 0;
        uint64_t id = nextPresentationId();
        shown[id] = s;
        return id;
    }
    void display(uint64_t id, const std::string& unit, AdFormat format, const std::string& position) {
        presenter->show({id, "TopOn", unit, format, position, server.privacy()}, weak_from_this());
        // Gets the clock driver going for the presenter's timed work, which is not among the
        // server's pending loads. In step mode wake() does nothing.
        if (presenter->hasTimedWork()) server.wake();
    }

    void presentationClicked(uint64_t id) override {
        auto it = shown.find(id);
        if (it == shown.end()) return;
        // Copied because the closures run later on another thread, when the map entry may be gone.
        const std::string unit = it->second.unit;
        switch (it->second.format) {
            case AdFormat::Banner:
                deliver(bannerListener, [unit](TopOnBannerListener& l) { l.onAdClick(unit, info(unit)); });
                break;
            case AdFormat::Interstitial:
                deliver(interstitialListener,
                        [unit](TopOnInterstitialListener& l) { l.onInterstitialAdClick(unit, info(unit)); });
                break;
            case AdFormat::Rewarded:
                deliver(rewardedListener,
                        [unit](TopOnRewardedVideoListener& l) { l.onRewardedVideoAdPlayClicked(unit, info(unit)); });
                break;
        }
    }

    void presentationCompleted(uint64_t id) override {
        auto it = shown.find(id);
        if (it == shown.end()) return;
        const std::string unit = it->second.unit;
        // A banner's completion matches neither branch and raises no event.
        if (it->second.format == AdFormat::Interstitial) {
            deliver(interstitialListener,
                    [unit](TopOnInterstitialListener& l) { l.onInterstitialAdEndPlayingVideo(unit, info(unit)); });
        } else if (it->second.format == AdFormat::Rewarded) {
            deliver(rewardedListener,
                    [unit](TopOnRewardedVideoListener& l) { l.onRewardedVideoAdPlayEnd(unit, info(unit)); });
            // `pays` was rolled at show time. `rewarded` stops a repeated completion report from
            // paying twice and is what the close event later passes on.
            if (it->second.pays && !it->second.rewarded) {
                it->second.rewarded = true;
                deliver(rewardedListener, [unit](TopOnRewardedVideoListener& l) { l.onReward(unit, info(unit)); });
            }
        }
    }

    void presentationClosed(uint64_t id) override {
        auto it = shown.find(id);
        if (it == shown.end()) return;
        // Copied before the erase, which invalidates the iterator. With the entry gone, a second
        // close report for the same id does nothing.
        Shown s = it->second;
        shown.erase(it);
        const std::string unit = s.unit;
        switch (s.format) {
            case AdFormat::Banner:
                bannersOnScreen.erase(unit);
                // A banner closed by the player loses its stock too, so showing it again needs a
                // new load; hideBannerAd() leaves the stock in place.
                bannerStock.erase(unit);
                deliver(bannerListener,
                        [unit](TopOnBannerListener& l) { l.onAdCloseButtonTapped(unit, info(unit)); });
                break;
            case AdFormat::Interstitial:
                deliver(interstitialListener,
                        [unit](TopOnInterstitialListener& l) { l.onInterstitialAdClose(unit, info(unit)); });
                break;
            case AdFormat::Rewarded: {
                // False when the ad is closed before it completes, and also when it completes but
                // the roll at show time said it does not pay.
                bool rewarded = s.rewarded;
                deliver(rewardedListener, [unit, rewarded](TopOnRewardedVideoListener& l) {
                    l.onRewardedVideoAdPlayClosed(unit, rewarded, info(unit));
                });
                break;
            }
        }
    }
};

TopOn::TopOn() : m_core(std::make_shared<Core>()) {
    // The services hold plain pointers into the Core that m_core owns, so they must not be used
    // after this TopOn is destroyed.
    m_banner.m_core = m_core.get();
    m_interstitial.m_core = m_core.get();
    m_rewardedVideo.m_core = m_core.get();
}

TopOn::~TopOn() {
    // Let queued callbacks finish before the listeners go.
    m_core->thread.waitIdle();
}

void TopOn::setChannel(const std::string& channel) {
    m_core->channel = channel;
    m_core->server.record("setChannel " + channel);
}

void TopOn::setLogDebug(bool debug) {
    m_core->debug = debug;
    m_core->server.record(std::string("setLogDebug ") + (debug ? "true" : "false"));
}

void TopOn::initSDK(const std::string& appId, const std::string& appKey) {
    // Each call sets this afresh, so a later call with an empty id or key turns it back to false.
    // initCount counts such calls as well.
    m_core->initialized = !appId.empty() && !appKey.empty();
    ++m_core->initCount;
    // The key is a secret: the journal only notes that one was given.
    m_core->server.record("initSDK " + appId + (appKey.empty() ? " nokey" : " key"));
}

bool TopOn::initialized() const { return m_core->initialized; }
int TopOn::initCount() const { return m_core->initCount; }
SimAdServer& TopOn::server() { return m_core->server; }
CallbackThread& TopOn::callbacks() { return m_core->thread; }
void TopOn::setPresenter(std::shared_ptr<AdPresenter> presenter) { m_core->presenter = std::move(presenter); }

// ---- banner

void TopOn::BannerService::setListener(std::shared_ptr<TopOnBannerListener> listener) {
    m_core->bannerListener = std::move(listener);
}
std::shared_ptr<TopOnBannerListener> TopOn::BannerService::listener() const { return m_core->bannerListener; }

void TopOn::BannerService::loadBannerAd(const std::string& unit, const TopOnExtras& extras) {
    std::string size = "nosize";
    if (auto it = extras.find(kTopOnBannerSizeKey); it != extras.end()) {
        // The pointer form of any_cast gives null for a value of another type, so the journal then
        // says "nosize" and nothing is thrown.
        if (auto* s = std::any_cast<TopOnBannerSize>(&it->second))
            size = std::to_string(s->width) + "x" + std::to_string(s->height) + (s->usesPixel ? "px" : "dp");
    }
    m_core->server.record("loadBannerAd " + unit + " " + size);
    // The lambda captures nothing and is handed the Core when the outcome arrives. The listener is
    // read at that moment, so one set after the load was requested still gets the event.
    m_core->requestLoad(unit, [](Core& core, const std::string& u, const LoadOutcome& outcome) {
        if (outcome.filled) {
            // Stocked before the event is posted, so the unit is already marked ready when the
            // listener hears of the load.
            core.bannerStock.insert(u);
            core.deliver(core.bannerListener, [u](TopOnBannerListener& l) { l.onAdLoad(u); });
        } else {
            std::string code = std::to_string(outcome.code), message = outcome.message;
            core.deliver(core.bannerListener,
                         [u, code, message](TopOnBannerListener& l) { l.onAdLoadFail(u, code, message); });
        }
    });
}

void TopOn::BannerService::showBannerAd(const std::string& unit, const std::string& position) {
    m_core->server.record("showBannerAd " + unit + " " + position);
    // Showing a unit that is not loaded or is already on screen does nothing and raises no event.
    // The stock is only looked at, not used up, so a hidden banner can be shown again without a
    // new load.
    if (!m_core->bannerStock.count(unit) || m_core->bannersOnScreen.count(unit)) return;
    uint64_t id = m_core->begin({AdFormat::Banner, unit});
    if (!id) return;
    // Must come before display(): the presenter may report a close at once, and an entry written
    // after that would leave the unit marked as on screen and block later shows.
    m_core->bannersOnScreen[unit] = id;
    m_core->deliver(m_core->bannerListener, [unit](TopOnBannerListener& l) { l.onAdImpress(unit, Core::info(unit)); });
    m_core->display(id, unit, AdFormat::Banner, position);
}

void TopOn::BannerService::hideBannerAd(const std::string& unit) {
    m_core->server.record("hideBannerAd " + unit);
    auto it = m_core->bannersOnScreen.find(unit);
    if (it == m_core->bannersOnScreen.end()) return;
    if (m_core->presenter) m_core->presenter->hide(it->second);
    // Forgetting the id makes later reports about this banner fall away. No listener event is
    // posted here.
    m_core->shown.erase(it->second);
    // Erased last, because both lines above still read the id through the iterator.
    m_core->bannersOnScreen.erase(it);
}

void TopOn::BannerService::removeBannerAd(const std::string& unit) {
    // Hiding journals its own line, so one remove leaves "hideBannerAd" and then "removeBannerAd"
    // in the call list.
    hideBannerAd(unit);
    m_core->server.record("removeBannerAd " + unit);
    m_core->bannerStock.erase(unit);
}

// Stays true while the banner is on screen, since showing it does not use up the stock.
bool TopOn::BannerService::hasAdReady(const std::string& unit) const { return m_core->bannerStock.count(unit) > 0; }

// ---- interstitial

void TopOn::InterstitialService::setListener(std::shared_ptr<TopOnInterstitialListener> listener) {
    m_core->interstitialListener = std::move(listener);
}
std::shared_ptr<TopOnInterstitialListener> TopOn::InterstitialService::listener() const {
    return m_core->interstitialListener;
}

void TopOn::InterstitialService::loadInterstitialAd(const std::string& unit, const TopOnStringExtras&) {
    m_core->server.record("loadInterstitialAd " + unit);
    m_core->requestLoad(unit, [](Core& core, const std::string& u, const LoadOutcome& outcome) {
        if (outcome.filled) {
            core.interstitialStock.insert(u);
            core.deliver(core.interstitialListener, [u](TopOnInterstitialListener& l) { l.onInterstitialAdLoad(u); });
        } else {
            std::string code = std::to_string(outcome.code), message = outcome.message;
            core.deliver(core.interstitialListener, [u, code, message](TopOnInterstitialListener& l) {
                l.onInterstitialAdLoadFail(u, code, message);
            });
        }
    });
}

void TopOn::InterstitialService::showInterstitialAd(const std::string& unit) {
    Core& core = *m_core;
    core.server.record("showInterstitialAd " + unit);
    uint64_t id = 0;
    // The order matters. erase() takes the ad and yields 0 if there was none, in which case no
    // failure is rolled and the random sequence does not move. A failed roll or an absent
    // presenter still costs the ad, so another show needs a new load.
    if (!core.interstitialStock.erase(unit) || core.server.rollShowFailure() ||
        !(id = core.begin({AdFormat::Interstitial, unit}))) {
        core.deliver(core.interstitialListener,
                     [unit](TopOnInterstitialListener& l) { l.onInterstitialAdFailedToShow(unit); });
        return;
    }
    // Both calls share one closure, so no other event can fall between them.
    core.deliver(core.interstitialListener, [unit](TopOnInterstitialListener& l) {
        l.onInterstitialAdShow(unit, Core::info(unit));
        l.onInterstitialAdStartPlayingVideo(unit, Core::info(unit));
    });
    // Comes after the opening events are posted, because the presenter may report a click or close
    // at once.
    core.display(id, unit, AdFormat::Interstitial, {});
}

bool TopOn::InterstitialService::hasInterstitialAdReady(const std::string& unit) const {
    return m_core->interstitialStock.count(unit) > 0;
}

// ---- rewarded video

void TopOn::RewardedVideoService::setListener(std::shared_ptr<TopOnRewardedVideoListener> listener) {
    m_core->rewardedListener = std::move(listener);
}
std::shared_ptr<TopOnRewardedVideoListener> TopOn::RewardedVideoService::listener() const {
    return m_core->rewardedListener;
}

void TopOn::RewardedVideoService::loadVideoAd(const std::string& unit, const TopOnStringExtras&) {
    m_core->server.record("loadVideoAd " + unit);
    m_core->requestLoad(unit, [](Core& core, const std::string& u, const LoadOutcome& outcome) {
        if (outcome.filled) {
            core.rewardedStock.insert(u);
            core.deliver(core.rewardedListener, [u](TopOnRewardedVideoListener& l) { l.onRewardedVideoAdLoaded(u); });
        } else {
            std::string code = std::to_string(outcome.code), message = outcome.message;
            core.deliver(core.rewardedListener, [u, code, message](TopOnRewardedVideoListener& l) {
                l.onRewardedVideoAdLoadFail(u, code, message);
            });
        }
    });
}

void TopOn::RewardedVideoService::showAd(const std::string& unit) {
    Core& core = *m_core;
    core.server.record("showVideoAd " + unit);
    // Checked apart from the other failures so that the listener gets the not-ready code. A loaded
    // ad is used up here, whatever follows.
    if (!core.rewardedStock.erase(unit)) {
        core.deliver(core.rewardedListener, [unit](TopOnRewardedVideoListener& l) {
            l.onRewardedVideoAdPlayFail(unit, kNotReadyCode, kNotReadyMessage);
        });
        return;
    }
    uint64_t id = 0;
    // The reward is rolled only once the show has passed its own roll, and is stored as `pays`
    // until the ad completes. With a show failure rate of 0 and a reward rate of 1 neither roll
    // draws a number, and the ad pays.
    if (core.server.rollShowFailure() || !(id = core.begin({AdFormat::Rewarded, unit, core.server.rollReward()}))) {
        // A failed roll and an absent presenter look the same to the listener: code "2" with the
        // show failure message.
        std::string code = std::to_string(SimAdServer::kNetworkErrorCode);
        core.deliver(core.rewardedListener, [unit, code](TopOnRewardedVideoListener& l) {
            l.onRewardedVideoAdPlayFail(unit, code, SimAdServer::kShowFailureMessage);
        });
        return;
    }
    core.deliver(core.rewardedListener,
                 [unit](TopOnRewardedVideoListener& l) { l.onRewardedVideoAdPlayStart(unit, Core::info(unit)); });
    core.display(id, unit, AdFormat::Rewarded, {});
}

bool TopOn::RewardedVideoService::hasAdReady(const std::string& unit) const {
    return m_core->rewardedStock.count(unit) > 0;
}

}  // namespace platform::ads
