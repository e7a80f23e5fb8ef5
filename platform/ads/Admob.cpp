/*
 * Simulates the Admob client library: ad objects load through a simulated server, show through the
 * shared presenter and tell the game through events run on a callback thread. The server, thread,
 * presenter and on-screen map live in one core, which the ads hold weakly, so an ad that outlives
 * it stops working quietly. The presenter reports to the core, which finds the ad by presentation
 * id. An ad goes from Loading to Loaded, or to Idle on failure, then to Showing and Used.
 */
#include "platform/ads/Admob.h"

namespace platform::ads {

// Routes the presenter's reports to ads by presentation id. A report for an id no longer in the
// map, such as a withdrawn ad's, is ignored.
struct AdmobCore : AdPresentationClient, std::enable_shared_from_this<AdmobCore> {
    SimAdServer server{"Admob"};
    CallbackThread thread{"Admob"};
    std::shared_ptr<AdPresenter> presenter;
    int initCount = 0;
    // Objects whose ad is on screen, kept alive until it leaves.
    std::map<uint64_t, std::shared_ptr<AdmobAd>> onScreen;

    void presentationClicked(uint64_t id) override {
        if (auto it = onScreen.find(id); it != onScreen.end()) it->second->onClicked();
    }
    void presentationCompleted(uint64_t id) override {
        if (auto it = onScreen.find(id); it != onScreen.end()) it->second->onCompleted();
    }
    void presentationClosed(uint64_t id) override {
        auto it = onScreen.find(id);
        if (it == onScreen.end()) return;
        // The map may hold the last reference to the ad, so this copy keeps it alive through
        // onClosed() after the entry is erased.
        auto ad = it->second;
        onScreen.erase(it);
        ad->onClosed();
    }
};

// ---- AdmobAd

template <class Args>
void AdmobAd::raise(const AdmobEvent<Args>& event, Args args) {
    auto core = m_core.lock();
    // The set of handlers is fixed at this moment: one added after the event was raised does not
    // hear it.
    if (!core || event.handlers().empty()) return;
    // Handlers are copied here, on the main thread; the callback thread only
    // runs the copies, with the sender kept alive.
    core->thread.post([handlers = event.handlers(), sender = shared_from_this(), args = std::move(args)] {
        for (auto& handler : handlers) handler(sender, args);
    });
}

// Marks the ad as loading and passes the server's answer to `onOutcome`, which has to move the
// state on. When two loads are pending, the first answer takes the ad out of Loading and the
// second is dropped by the state check.
void AdmobAd::requestLoad(std::function<void(AdmobAd&, const LoadOutcome&)> onOutcome) {
    auto core = m_core.lock();
    if (!core) return;
    m_state = State::Loading;
    // Weak, so a pending load does not keep alive an ad the game has let go.
    std::weak_ptr<AdmobAd> weak = weak_from_this();
    core->server.requestLoad(m_unit, [weak, onOutcome](const LoadOutcome& outcome) {
        auto ad = weak.lock();
        if (!ad || ad->m_state != State::Loading) return;  // destroyed or dropped meanwhile
        onOutcome(*ad, outcome);
    });
}

bool AdmobAd::present(AdFormat format, const std::string& position) {
    auto core = m_core.lock();
    if (!core || !core->presenter) return false;
    m_presentation = nextPresentationId();
    m_state = State::Showing;
    // State and map entry are set before show(), since a presenter may report a click during that
    // call and the core finds the ad only through this map.
    core->onScreen[m_presentation] = shared_from_this();
    core->presenter->show({m_presentation, "Admob", m_unit, format, position, core->server.privacy()}, core);
    // A presenter that closes ads by itself needs advance() calls, so the driver is woken in case
    // it had stopped.
    if (core->presenter->hasTimedWork()) core->server.wake();
    return true;
}

void AdmobAd::withdraw() {
    auto core = m_core.lock();
    if (!core || m_state != State::Showing) return;
    if (core->presenter) core->presenter->hide(m_presentation);
    // hide() brings no closed report, so the entry must be removed here or the map would keep the
    // ad alive. The caller sets the next state.
    core->onScreen.erase(m_presentation);
}

void AdmobAd::record(const std::string& call) {
    if (auto core = m_core.lock()) core->server.record(call);
}
bool AdmobAd::rollShowFailure() {
    auto core = m_core.lock();
    // Without a core a show counts as failed, while rollReward() below counts as not paid.
    return !core || core->server.rollShowFailure();
}
bool AdmobAd::rollReward() {
    auto core = m_core.lock();
    return core && core->server.rollReward();
}

// ---- banner view

void AdmobBannerView::loadAd(const AdmobAdRequest&) {
    if (isDestroyed()) return;
    record("BannerView.loadAd " + m_unit);
    // The banner on screen goes before the new load starts, so a failed load leaves the view empty
    // and not showing the old ad.
    withdraw();
    requestLoad([](AdmobAd& ad, const LoadOutcome& outcome) {
        auto& view = static_cast<AdmobBannerView&>(ad);
        if (!outcome.filled) {
            view.m_state = State::Idle;
            view.raise(view.OnAdFailedToLoad, AdmobAdErrorEventArgs{outcome.message});
            return;
        }
        view.m_state = State::Loaded;
        view.raise(view.OnAdLoaded, AdmobEventArgs{});
        // The view displays itself once its ad is there.
        if (view.present(AdFormat::Banner, view.m_position == AdmobAdPosition::Top ? "top" : "bottom"))
            view.raise(view.OnAdOpening, AdmobEventArgs{});
    });
}

void AdmobBannerView::destroy() {
    // A repeated destroy() does nothing and is not recorded again.
    if (isDestroyed()) return;
    record("BannerView.destroy " + m_unit);
    withdraw();
    m_state = State::Destroyed;
}

void AdmobBannerView::onClicked() { raise(OnAdLeavingApplication, AdmobEventArgs{}); }

void AdmobBannerView::onClosed() {
    // The view can be loaded again after the user closes it, as loadAd() refuses only a destroyed
    // one.
    m_state = State::Used;
    raise(OnAdClosed, AdmobEventArgs{});
}

// ---- interstitial and rewarded

void AdmobFullScreenAd::loadAd(const AdmobAdRequest&) {
    if (isDestroyed()) return;
    record(m_kind + ".loadAd " + m_unit);
    requestLoad([](AdmobAd& ad, const LoadOutcome& outcome) {
        auto& self = static_cast<AdmobFullScreenAd&>(ad);
        if (!outcome.filled) {
            self.m_state = State::Idle;
            self.raise(self.OnAdFailedToLoad, AdmobAdErrorEventArgs{outcome.message});
            return;
        }
        self.m_state = State::Loaded;
        self.raise(self.OnAdLoaded, AdmobEventArgs{});
    });
}

void AdmobFullScreenAd::show() {
    record(m_kind + ".show " + m_unit);
    // Showing too early leaves the state alone, so a load still pending can arrive and be shown
    // later. A rolled show failure below does spend the ad, and a new load is needed.
    if (m_state != State::Loaded) {
        raise(OnAdFailedToShow, AdmobAdErrorEventArgs{"Ad is not ready"});
        return;
    }
    if (rollShowFailure()) {
        m_state = State::Used;
        raise(OnAdFailedToShow, AdmobAdErrorEventArgs{SimAdServer::kShowFailureMessage});
        return;
    }
    // Has to run before present(): a rewarded ad settles here whether this show pays, and its
    // completion report relies on that.
    beforeOpening();
    raise(OnAdOpening, AdmobEventArgs{});
    // By this point the core exists, so present() fails only when no presenter is set; the loaded
    // ad is spent all the same.
    if (!present(m_format, {})) m_state = State::Used;
}

void AdmobFullScreenAd::onClosed() {
    m_state = State::Used;
    raise(OnAdClosed, AdmobEventArgs{});
}

void AdmobInterstitialAd::destroy() {
    if (isDestroyed()) return;
    record("InterstitialAd.destroy " + m_unit);
    withdraw();
    m_state = State::Destroyed;
}

void AdmobInterstitialAd::onClicked() { raise(OnAdLeavingApplication, AdmobEventArgs{}); }

void AdmobRewardedAd::beforeOpening() {
    // The roll is made once per show and kept, so completion only reads the result. Clearing
    // m_rewarded gives each show its own single reward.
    m_pays = rollReward();
    m_rewarded = false;
}

void AdmobRewardedAd::onClicked() {}

void AdmobRewardedAd::onCompleted() {
    // Reached only when the ad was watched to the end, since an early close reports no completion.
    // A second completion in the same show pays nothing more.
    if (m_pays && !m_rewarded) {
        m_rewarded = true;
        raise(OnUserEarnedReward, AdmobReward{"coins", 10});
    }
}

// ---- Admob

Admob::Admob() : m_core(std::make_shared<AdmobCore>()) {}

// Lets the callbacks already posted finish while the core still exists.
Admob::~Admob() { m_core->thread.waitIdle(); }

void Admob::initialize(std::function<void(const AdmobInitializationStatus&)> completion) {
    ++m_core->initCount;
    m_core->server.record("initialize");
    // The completion runs on the callback thread, not in this call. Repeated calls are each
    // counted, recorded and answered.
    if (completion) m_core->thread.post([completion] { completion(AdmobInitializationStatus{}); });
}

int Admob::initCount() const { return m_core->initCount; }

std::shared_ptr<AdmobBannerView> Admob::createBannerView(const std::string& unit, AdmobAdSize size,
                                                         AdmobAdPosition position) {
    // A 320 by 50 view for unit "u1" that is not at the top is recorded as "BannerView u1 320x50
    // bottom".
    m_core->server.record("BannerView " + unit + " " + std::to_string(size.width) + "x" +
                          std::to_string(size.height) + (position == AdmobAdPosition::Top ? " top" : " bottom"));
    return std::shared_ptr<AdmobBannerView>(new AdmobBannerView(m_core, unit, size, position));
}

std::shared_ptr<AdmobInterstitialAd> Admob::createInterstitialAd(const std::string& unit) {
    m_core->server.record("InterstitialAd " + unit);
    return std::shared_ptr<AdmobInterstitialAd>(new AdmobInterstitialAd(m_core, unit));
}

std::shared_ptr<AdmobRewardedAd> Admob::createRewardedAd(const std::string& unit) {
    m_core->server.record("RewardedAd " + unit);
    return std::shared_ptr<AdmobRewardedAd>(new AdmobRewardedAd(m_core, unit));
}

SimAdServer& Admob::server() { return m_core->server; }
CallbackThread& Admob::callbacks() { return m_core->thread; }
// Ads read the presenter from the core at the moment they show, so those created earlier use the
// new one too.
void Admob::setPresenter(std::shared_ptr<AdPresenter> presenter) { m_core->presenter = std::move(presenter); }
size_t Admob::objectsOnScreen() const { return m_core->onScreen.size(); }

}  // namespace platform::ads
