/*
 * Runs a simulated ad network whose whole state sits in one shared Core that the public methods
 * act on. A full-screen placement becomes known, is fetched from the server, waits as ready, is
 * used up by a show and is fetched again once the ad closes or fails to show. Banners go their own
 * way: explicit loads, separate sets and the callbacks of their option records instead of
 * listeners. The presenter reports back to Core by presentation id, and Core turns those reports
 * into events sent through the dispatcher.
 */
#include "platform/ads/UnityAds.h"

#include <algorithm>

#include "platform/Services.h"

namespace platform::ads {

// Must be owned by a shared_ptr, since weak_from_this() supplies the weak references that pending
// loads and posted events hold. Those find nothing to lock once Core is gone and then do nothing.
struct UnityAds::Core : AdPresentationClient, std::enable_shared_from_this<Core> {
    struct Shown {
        AdFormat format;
        std::string placement;
        bool completed = false;
        bool pays = true;  // a rewarded show that rolled no reward finishes as skipped
    };

    SimAdServer server{"Unity"};
    std::shared_ptr<AdPresenter> presenter;
    Dispatcher dispatcher;
    bool initialized = false;
    bool testMode = false;
    int initCount = 0;
    std::vector<std::weak_ptr<UnityAdsListener>> listeners;
    // List size at which addListener next drops expired entries; it never goes below 64.
    size_t pruneAt = 64;
    // known only grows, while fetching holds placements whose load is still unanswered, so that a
    // second request isn't sent for them.
    std::set<std::string> known, fetching;
    std::map<std::string, int64_t> ready;  // placement -> local ticks when it became ready
    // Keyed by presentation id. Once an entry is erased, later reports for that id are ignored.
    std::map<uint64_t, Shown> shown;

    UnityBannerPosition bannerPosition = UnityBannerPosition::BottomCenter;
    // bannerIds keeps each id ever passed to bannerLoad, even after its banner is destroyed;
    // bannerReady holds those that can be shown now.
    std::set<std::string> bannerReady, bannerIds;
    // Presentation id of the visible banner, 0 when there is none.
    uint64_t bannerOnScreen = 0;
    UnityBannerOptions bannerOptions;

    void post(std::function<void()> work) {
        if (dispatcher) dispatcher(std::move(work));
        else work();
    }

    // Every listener alive when the event is delivered hears it.
    template <class F>
    void toListeners(F call) {
        std::weak_ptr<Core> weak = weak_from_this();
        post([weak, call] {
            auto core = weak.lock();
            if (!core) return;
            // Iterates over a copy because a listener may add another one during the call, which
            // could reallocate the vector. The newcomer first hears the next event.
            auto copy = core->listeners;
            for (auto& w : copy)
                if (auto l = w.lock()) call(*l);
        });
    }

    void fetch(const std::string& placement) {
        // The insert comes last so that a refused fetch leaves no mark. Two calls before the
        // answer send one request: the second insert reports false.
        if (!initialized || ready.count(placement) || !fetching.insert(placement).second) return;
        std::weak_ptr<Core> weak = weak_from_this();
        server.requestLoad(placement, [weak, placement](const LoadOutcome& outcome) {
            auto core = weak.lock();
            if (!core) return;
            // Cleared on failure too, otherwise the placement could never be requested again.
            // Nothing retries here; the next isReady or show does.
            core->fetching.erase(placement);
            if (outcome.filled) {
                // Stored before listeners are told, so one that asks isReady from its callback
                // gets true.
                core->ready[placement] = Services::clock().localNowTicks();
                core->toListeners([placement](UnityAdsListener& l) { l.onUnityAdsReady(placement); });
            } else {
                std::string message = outcome.message;
                core->toListeners([message](UnityAdsListener& l) { l.onUnityAdsDidError(message); });
            }
        });
    }

    void presentationClicked(uint64_t id) override {
        auto it = shown.find(id);
        // Only banner clicks are passed on, as the listener interface has no click event.
        if (it == shown.end() || it->second.format != AdFormat::Banner) return;
        if (auto cb = bannerOptions.clickCallback) post(cb);
    }
    void presentationCompleted(uint64_t id) override {
        // Only marks the watch as complete; the result is settled when the ad closes.
        if (auto it = shown.find(id); it != shown.end()) it->second.completed = true;
    }
    void presentationClosed(uint64_t id) override {
        auto it = shown.find(id);
        if (it == shown.end()) return;
        // Copied first, since erasing invalidates the iterator.
        Shown s = it->second;
        shown.erase(it);
        if (s.format == AdFormat::Banner) {
            bannerOnScreen = 0;
            if (auto cb = bannerOptions.hideCallback) post(cb);
            return;
        }
        // A rewarded ad watched to the end whose roll failed gives true && false, so Skipped.
        // Interstitials always have pays set, so completion alone decides.
        auto result = s.completed && s.pays ? UnityShowResult::Finished : UnityShowResult::Skipped;
        std::string placement = s.placement;
        toListeners([placement, result](UnityAdsListener& l) { l.onUnityAdsDidFinish(placement, result); });
        fetch(placement);  // readies the placement again by itself
    }
};

UnityAds::UnityAds() : m_core(std::make_shared<Core>()) {}
UnityAds::~UnityAds() = default;

void UnityAds::setDispatcher(Dispatcher dispatcher) { m_core->dispatcher = std::move(dispatcher); }

void UnityAds::initialize(const std::string& gameId, bool testMode) {
    m_core->server.record("initialize " + gameId + (testMode ? " test" : " live"));
    ++m_core->initCount;
    m_core->testMode = testMode;
    m_core->initialized = !gameId.empty();
    // Placements named before this call were refused by fetch and get their load now. An empty
    // gameId leaves initialized false, so nothing is requested.
    for (auto& placement : m_core->known) m_core->fetch(placement);
}

bool UnityAds::isInitialized() const { return m_core->initialized; }
int UnityAds::initCount() const { return m_core->initCount; }
bool UnityAds::testMode() const { return m_core->testMode; }

void UnityAds::addListener(std::weak_ptr<UnityAdsListener> listener) {
    auto& listeners = m_core->listeners;
    // Pruned when the set has doubled, so adding stays constant on average.
    if (listeners.size() >= m_core->pruneAt) {
        std::erase_if(listeners, [](auto& w) { return w.expired(); });
        // With 64 entries of which 40 are alive, the next pruning comes at 80; with 10 alive it
        // stays at 64.
        m_core->pruneAt = std::max<size_t>(64, listeners.size() * 2);
    }
    listeners.push_back(std::move(listener));
}

size_t UnityAds::listenerCount() const {
    size_t n = 0;
    for (auto& w : m_core->listeners) n += !w.expired();
    return n;
}

// More than a query: asking about an unready placement makes it known and starts its load. Banner
// ids are answered first, which keeps them out of the full-screen cycle.
bool UnityAds::isReady(const std::string& placementId) {
    if (m_core->bannerIds.count(placementId)) return m_core->bannerReady.count(placementId) > 0;
    m_core->known.insert(placementId);
    if (m_core->ready.count(placementId)) return true;
    m_core->fetch(placementId);
    return false;
}

std::optional<int64_t> UnityAds::readySince(const std::string& placementId) const {
    auto it = m_core->ready.find(placementId);
    if (it == m_core->ready.end()) return std::nullopt;
    return it->second;
}

void UnityAds::show(const std::string& placementId, AdFormat format) {
    Core& core = *m_core;
    core.server.record("show " + placementId);
    core.known.insert(placementId);
    // Tests and uses up the ad in one step, so one load serves one show.
    if (!core.ready.erase(placementId)) {
        std::string message = "Placement " + placementId + " is not ready";
        core.toListeners([message](UnityAdsListener& l) { l.onUnityAdsDidError(message); });
        core.fetch(placementId);
        return;
    }
    if (core.server.rollShowFailure() || !core.presenter) {
        core.toListeners(
            [placementId](UnityAdsListener& l) { l.onUnityAdsDidFinish(placementId, UnityShowResult::Failed); });
        core.fetch(placementId);
        return;
    }
    // Any other format counts as an interstitial, which keeps presentationClosed off its banner
    // path.
    if (format != AdFormat::Rewarded) format = AdFormat::Interstitial;
    uint64_t id = nextPresentationId();
    // The reward is rolled before the ad plays, and only for rewarded shows. The entry must exist
    // before the presenter starts, or its reports would find nothing.
    core.shown[id] = {format, placementId, false, format != AdFormat::Rewarded || core.server.rollReward()};
    core.toListeners([placementId](UnityAdsListener& l) { l.onUnityAdsDidStart(placementId); });
    core.presenter->show({id, "Unity", placementId, format, {}, core.server.privacy()}, m_core);
    if (core.presenter->hasTimedWork()) core.server.wake();
}

void UnityAds::bannerSetPosition(UnityBannerPosition position) {
    // Read by the next bannerShow; a banner already on screen is not moved.
    m_core->bannerPosition = position;
    m_core->server.record(position == UnityBannerPosition::TopCenter ? "bannerSetPosition top" : "bannerSetPosition bottom");
}

void UnityAds::bannerLoad(const std::string& placementId, const UnityBannerLoadOptions& options) {
    Core& core = *m_core;
    core.server.record("bannerLoad " + placementId);
    core.bannerIds.insert(placementId);
    std::weak_ptr<Core> weak = m_core;
    core.server.requestLoad(placementId, [weak, placementId, options](const LoadOutcome& outcome) {
        auto c = weak.lock();
        if (!c) return;
        if (outcome.filled) {
            // Marked ready before loadCallback runs, so the callback may show the banner at once.
            c->bannerReady.insert(placementId);
            if (options.loadCallback) c->post(options.loadCallback);
        } else if (options.errorCallback) {
            auto cb = options.errorCallback;
            std::string message = outcome.message;
            c->post([cb, message] { cb(message); });
        }
    });
}

void UnityAds::bannerShow(const std::string& placementId, const UnityBannerOptions& options) {
    Core& core = *m_core;
    core.server.record("bannerShow " + placementId);
    // Returns without any callback. A visible banner has to be hidden before another can appear.
    if (!core.bannerReady.count(placementId) || core.bannerOnScreen || !core.presenter) return;
    // Kept because click and hide happen after this call has returned.
    core.bannerOptions = options;
    uint64_t id = nextPresentationId();
    core.bannerOnScreen = id;
    core.shown[id] = {AdFormat::Banner, placementId};
    if (options.showCallback) core.post(options.showCallback);
    core.presenter->show({id, "Unity", placementId, AdFormat::Banner,
                          core.bannerPosition == UnityBannerPosition::TopCenter ? "top" : "bottom", core.server.privacy()},
                         m_core);
}

void UnityAds::bannerHide(bool destroy) {
    Core& core = *m_core;
    core.server.record(destroy ? "bannerHide destroy" : "bannerHide");
    if (!core.bannerOnScreen) return;
    uint64_t id = core.bannerOnScreen;
    std::string placement = core.shown[id].placement;
    if (core.presenter) core.presenter->hide(id);
    core.shown.erase(id);
    core.bannerOnScreen = 0;
    // A plain hide leaves the banner loaded for another bannerShow; after destroy it needs a new
    // bannerLoad.
    if (destroy) core.bannerReady.erase(placement);
    if (auto cb = core.bannerOptions.hideCallback) core.post(cb);
}

SimAdServer& UnityAds::server() { return m_core->server; }
void UnityAds::setPresenter(std::shared_ptr<AdPresenter> presenter) { m_core->presenter = std::move(presenter); }

// Before initialize() this only records the ids, and their loads start there; afterwards they
// start at once.
void UnityAds::setKnownPlacements(const std::vector<std::string>& placementIds) {
    for (auto& id : placementIds) {
        m_core->known.insert(id);
        m_core->fetch(id);
    }
}

}  // namespace platform::ads
