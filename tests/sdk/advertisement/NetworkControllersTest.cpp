/*
 * Runs the TopOn, Admob and Unity controllers against simulated ad servers, with placements that
 * the manager builds from JSON documents. Event tables call a controller's handlers directly and
 * compare the log line and the reported event. Flow tests go through load, settle, show and
 * finishAll, then check listener calls, reported events and the server's list of calls. Network
 * answers wait in the main-thread queue, so a result can be checked only after settle() or
 * deliver() has run it. The manager and the networks are global, so tests that loop over cases
 * reset them for each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sdk/advertisement/admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/unity/AdvertUnityBannerController.h"
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/unity/AdvertUnityRewardedVideoController.h"
#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

using platform::ads::TopOnCallbackInfo;
using platform::ads::UnityShowResult;
using LC = platform::LogChannel;

// Adds short cuts for building one placement, reaching its controllers by class and changing the
// settings of the simulated networks.
class NetworkTest : public AdsTest {
protected:
    // Returns the first placement in the manager's list, so it suits documents with a single
    // placement. Tests with several use makeManager() and look them up by name.
    AdvertPlacement& build(const std::string& places, bool debug = false) {
        AdvertManager* manager = makeManager(document(kAllVendors, "[" + places + "]"), debug);
        return *manager->placementList().begin()->second;
    }
    // The cast also checks that the manager picked the expected class for the source and type in
    // the document; at() throws when the index is not there.
    template <class C>
    C& controller(AdvertPlacement& p, size_t index = 0) {
        auto* c = dynamic_cast<C*>(p.controllers().at(index).get());
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // Compares whole entries, so the call must be given with its arguments, as in "removeBannerAd
    // tb".
    size_t journalCount(const platform::ads::SimAdServer& server, const std::string& call) const {
        return static_cast<size_t>(std::count(server.calls().begin(), server.calls().end(), call));
    }
    platform::ads::HeadlessAdPresenter& presenter() { return *hub().headlessPresenter(); }
    // Changes a copy of the current settings and hands it back, so the values that a test does not
    // touch are kept.
    void configure(const std::function<void(platform::ads::AdNetworksSettings&)>& change) {
        auto settings = hub().settings();
        change(settings);
        hub().configure(settings);
    }

    RecordingListener listener;
};

// One network event, fired at a controller as it arrives on the main thread.
template <class C>
struct EventCase {
    const char* name;
    std::function<void(C&)> fire;
    const char* line;   // the class's own line (with "VEMUMSG " + tag), or nullptr
    const char* event;  // the reported "event-name", or nullptr
    LC channel = LC::Ordinary;
};

// Fires the rows in order at one and the same controller, so its state carries over from row to
// row. The event list is read anew before and after each row, and the first new entry is compared.
// With 3 events before a row, the entry at index 3 is checked, and anything after it is ignored,
// so a row may set off further events. A null line is not checked at all, while a null event
// demands that none was added.
template <class C>
void runEventTable(NetworkTest& test, AdvertPlacement& p, C& c, const std::vector<EventCase<C>>& cases,
                   const std::string& eventName, const std::function<std::vector<std::string>()>& events,
                   const std::function<bool(const std::string&)>& hasLine) {
    (void)test;
    (void)p;
    for (const auto& e : cases) {
        SCOPED_TRACE(e.name);
        size_t before = events().size();
        e.fire(c);
        if (e.line) {
            EXPECT_TRUE(hasLine(e.line)) << e.line;
        }
        auto after = events();
        if (e.event) {
            // Guards the index on the next line. A failed ASSERT leaves only this helper, so the
            // calling test goes on with its next table.
            ASSERT_GT(after.size(), before);
            EXPECT_EQ(after[before], e.event);
        } else {
            EXPECT_EQ(after.size(), before) << "no hook for this event";
        }
        (void)eventName;
    }
}

// ---------------------------------------------------------------- TopOn

TEST_F(NetworkTest, TopOnEventTables) {
    AdvertManager* manager = makeManager(document(
        kAllVendors, "[" + place("b", "Banner", unit("TopOn", "tb")) + "," + place("i", "Interstitial", unit("TopOn", "ti")) +
                         "," + place("r", "RewardVideo", unit("TopOn", "tr")) + "]"));
    // Makes an event reader for a given tag. The inner lambda copies the name pointer, because it
    // is used after the outer call has returned.
    auto events = [&](const char* name) { return [this, name] { return adEvents(name); }; };
    auto line = [this](const std::string& l) { return hasLine(l); };
    // The table lambdas hold this by reference, so it must stay alive until the last table has
    // run.
    const TopOnCallbackInfo info{"TopOn", "u"};

    auto& pb = *manager->getPlacement(std::string("b"));
    auto& banner = controller<AdvertTopOnBannerController>(pb);
    using B = AdvertTopOnBannerController;
    runEventTable<B>(*this, pb, banner,
                     {{"loaded", [](B& c) { c.onAdLoad("tb"); }, nullptr, "onAdReady"},
                      {"load failed", [](B& c) { c.onAdLoadFail("tb", "3", "No fill"); },
                       "VEMUMSG TopOnBannerController adver Banner onAdFailed message No fill", "onAdFailed"},
                      {"impression", [&](B& c) { c.onAdImpress("tb", info); },
                       "VEMUMSG TopOnBannerController adver Developer callback onAdImpress :tb", nullptr},
                      {"clicked", [&](B& c) { c.onAdClick("tb", info); },
                       "VEMUMSG TopOnBannerController adver Banner HandleOnAdLeavingApplication message", "onAdClick"},
                      {"refreshed", [&](B& c) { c.onAdAutoRefresh("tb", info); },
                       "VEMUMSG TopOnBannerController adver Developer callback onAdAutoRefresh :tb", nullptr},
                      {"refresh failed", [](B& c) { c.onAdAutoRefreshFail("tb", "9", "m"); },
                       "VEMUMSG TopOnBannerController adver Developer callback onAdAutoRefreshFail : tb--code:9--msg:m",
                       nullptr},
                      {"closed", [](B& c) { c.onAdClose("tb"); }, nullptr, "onAdClosed"},
                      {"close tapped", [&](B& c) { c.onAdCloseButtonTapped("tb", info); }, nullptr, "onAdClosed"}},
                     "TopOn-Banner", events("TopOn-Banner"), line);
    // Both closing callbacks report onAdClosed; only the event value tells the tapped button
    // apart. This was the last row, so its report is at the back.
    EXPECT_NE(reports().back().params.find("event-value,onAdCloseButtonTapped"), std::string::npos);

    auto& pi = *manager->getPlacement(std::string("i"));
    auto& inter = controller<AdvertTopOnInterstitialController>(pi);
    using I = AdvertTopOnInterstitialController;
    const std::string it = "VEMUMSG TopOnIntersController adver ";
    // The lines are left empty and the line check answers true here, because the texts share a
    // long prefix and are checked together in the loop after the table.
    runEventTable<I>(*this, pi, inter,
                     {{"loaded", [](I& c) { c.onInterstitialAdLoad("ti"); }, "", "onAdReady"},
                      {"load failed", [](I& c) { c.onInterstitialAdLoadFail("ti", "3", "No fill"); }, "", "onAdFailed"},
                      {"shown", [&](I& c) { c.onInterstitialAdShow("ti", info); }, "", "onAdShow"},
                      {"failed to show", [](I& c) { c.onInterstitialAdFailedToShow("ti"); }, "", nullptr},
                      {"closed", [&](I& c) { c.onInterstitialAdClose("ti", info); }, "", "onAdClosed"},
                      {"clicked", [&](I& c) { c.onInterstitialAdClick("ti", info); }, "", "onAdClick"},
                      {"video started", [&](I& c) { c.onInterstitialAdStartPlayingVideo("ti", info); }, "", nullptr},
                      {"video ended", [&](I& c) { c.onInterstitialAdEndPlayingVideo("ti", info); }, "", nullptr},
                      {"video failed", [](I& c) { c.onInterstitialAdFailedToPlayVideo("ti", "7", "bad"); }, "", nullptr}},
                     "TopOn-Interstitial", events("TopOn-Interstitial"), [](const std::string&) { return true; });
    // The log is not cleared between the rows, so the lines of the whole table can be looked up at
    // the end.
    for (const char* l : {"Interstitial onInteractionAdLoad ti", "Interstitial onError message No fill",
                          "Interstitial onAdShow ti", "Developer callback onInterstitialAdFailedToShow :ti",
                          "Interstitial onAdClosed ti", "Interstitial onAdLeftApplication ti",
                          "Developer callback onInterstitialAdStartPlayingVideo :ti",
                          "Developer callback onInterstitialAdEndPlayingVideo :ti",
                          "Developer callback onInterstitialAdFailedToPlayVideo :ti--code:7--msg:bad"})
        EXPECT_TRUE(hasLine(it + l)) << l;

    auto& pr = *manager->getPlacement(std::string("r"));
    auto& rewarded = controller<AdvertTopOnRewardedVideoController>(pr);
    using R = AdvertTopOnRewardedVideoController;
    // A failed playback reports onAdFailed here, whereas the interstitial's failed video only
    // writes a line. The end of playback reports nothing; the reward and the close have events of
    // their own.
    runEventTable<R>(*this, pr, rewarded,
                     {{"loaded", [](R& c) { c.onRewardedVideoAdLoaded("tr"); }, "", "onAdReady"},
                      {"load failed", [](R& c) { c.onRewardedVideoAdLoadFail("tr", "3", "No fill"); }, "", "onAdFailed"},
                      {"started", [&](R& c) { c.onRewardedVideoAdPlayStart("tr", info); }, "", "onAdShow"},
                      {"ended", [&](R& c) { c.onRewardedVideoAdPlayEnd("tr", info); }, "", nullptr},
                      {"play failed", [](R& c) { c.onRewardedVideoAdPlayFail("tr", "2", "broken"); }, "", "onAdFailed"},
                      {"reward", [&](R& c) { c.onReward("tr", info); }, "", "onAdRewarded"},
                      {"closed", [&](R& c) { c.onRewardedVideoAdPlayClosed("tr", false, info); }, "", "onAdClosed"},
                      {"clicked", [&](R& c) { c.onRewardedVideoAdPlayClicked("tr", info); }, "", "onAdClick"}},
                     "TopOn-RewardVideo", events("TopOn-RewardVideo"), [](const std::string&) { return true; });
    const std::string rt = "VEMUMSG TopOnRewaredController adver ";
    // The texts differ in spelling, "RewardVideo" in some and "Rewardvideo" in others, and have to
    // match exactly.
    for (const char* l : {"RewardVideo onInteractionAdLoad tr", "RewardVideo onError message No fill",
                          "Rewardvideo onAdShow tr", "Developer onRewardedVideoAdPlayEnd------ tr",
                          "Rewardvideo onErrorShow message broken", "Rewardvideo onAdReward tr",
                          "Rewardvideo onAdClosed tr", "Rewardvideo onAdClicked tr"})
        EXPECT_TRUE(hasLine(rt + l)) << l;
}

// Splits the way of an answer into its steps, to show that the controller changes state on the
// main thread and not on the network's thread.
TEST_F(NetworkTest, TopOnEventsReachTheControllerOnlyThroughTheMainThreadQueue) {
    AdvertPlacement& p = build(place("i", "Interstitial", unit("TopOn", "ti")));
    auto& c = controller<AdvertTopOnInterstitialController>(p);
    p.load(nullptr, &listener);
    EXPECT_EQ(c.state(), AdvertBaseController::STATE_LOADING);
    EXPECT_TRUE(hasLine("VEMUMSG TopOnIntersController adver VEMUTopOnInterstitialController load with ti"));
    hub().stepAll();
    hub().waitIdle();  // the network has called its listener on its own thread
    // The network has already answered, but its event is still waiting in the queue, so the
    // controller counts as loading.
    EXPECT_EQ(c.state(), AdvertBaseController::STATE_LOADING);
    // At least one, as other work may be waiting in the global queue too.
    EXPECT_GE(engine::MainThreadQueue::global().pending(), 1u);
    engine::MainThreadQueue::global().drain();
    EXPECT_EQ(c.state(), AdvertBaseController::STATE_LOADED);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"loaded 3 i"});
}

TEST_F(NetworkTest, TopOnBannerPositionAndSize) {
    // Each pair holds the JSON value with its quotes and the position asked of the server. An
    // empty value leaves the key out. Only the exact "TopCenter" gives top; another case, another
    // word or no key gives bottom.
    const std::pair<std::string, const char*> cases[] = {{R"("TopCenter")", "top"},
                                                        {R"("BottomCenter")", "bottom"},
                                                        {"", "bottom"},
                                                        {R"("topcenter")", "bottom"},
                                                        {R"("Left")", "bottom"}};
    for (const auto& [value, position] : cases) {
        SCOPED_TRACE(value);
        // Each case starts with a new manager and new networks, because the counts of exactly one
        // call below would otherwise include earlier cases.
        AdvertManager::destroyInstance();
        AdvertNetworks::resetForTests(true);
        // The value goes in unchanged, since the raw strings in the table already carry their JSON
        // quotes.
        std::string entry = R"({"source":"TopOn","adid":"tb","loadSecond":0,"showTimes":0)" +
                            (value.empty() ? std::string() : R"(,"bannerPosition":)" + value) + "}";
        AdvertPlacement& p = build(place("b", "Banner", entry));
        // The banner takes its width from the device: 1080 gives the size 1080x100px in the load
        // call.
        device->width = 1080;
        p.load(nullptr, &listener);
        settle();
        auto& server = hub().topOn().server();
        EXPECT_EQ(journalCount(server, "loadBannerAd tb 1080x100px"), 1u);
        // No show() was called; the controller asks for the banner itself when the loaded event
        // arrives.
        EXPECT_EQ(journalCount(server, std::string("showBannerAd tb ") + position), 1u) << "shown by its loaded event";
        device->width = 720;
        p.close();
        EXPECT_EQ(journalCount(server, "removeBannerAd tb"), 1u);
        // After the close a new load reads the width again, now 720, so the server sees 720x100px.
        p.load(nullptr);
        EXPECT_EQ(journalCount(server, "loadBannerAd tb 720x100px"), 1u) << "the width is read at every load";
    }
}

// One load leads to two show calls in this mode. The impression callback only writes a line, so
// the show count stays 0 although the banner was displayed, and the listener hears loaded but not
// showed.
TEST_F(NetworkTest, TopOnBannerInLoadAndShowModeAsksTwiceAndNeverCountsAShow) {
    AdvertPlacement& p = build(place("b", "Banner", unit("TopOn", "tb", 0, 1)));
    p.loadAndShow(nullptr, &listener);
    settle();
    EXPECT_EQ(journalCount(hub().topOn().server(), "showBannerAd tb bottom"), 2u);
    EXPECT_EQ(controller<AdvertTopOnBannerController>(p).showTimes(), 0);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"loaded 2 b"});
    EXPECT_TRUE(hasLine("VEMUMSG TopOnBannerController adver Developer callback onAdImpress :tb"));
}

// First checks that two units of the same network answer their own listeners only. Then a second
// pass over the same document replaces the placements, and the answers for a unit go to the
// controller made last.
TEST_F(NetworkTest, TopOnRoutesEachUnitToItsControllersAndAfterASecondPassToTheNewOnes) {
    const std::string places = place("first", "Interstitial", unit("TopOn", "unitA")) + "," +
                               place("second", "Interstitial", unit("TopOn", "unitB"));
    AdvertManager* manager = makeManager(document(kAllVendors, "[" + places + "]"));
    AdvertPlacement* first = manager->getPlacement(std::string("first"));
    AdvertPlacement* second = manager->getPlacement(std::string("second"));
    RecordingListener firstListener, secondListener;
    first->load(nullptr, &firstListener);
    second->load(nullptr, &secondListener);
    settle();
    EXPECT_EQ(firstListener.calls, std::vector<std::string>{"loaded 3 first"});
    EXPECT_EQ(secondListener.calls, std::vector<std::string>{"loaded 3 second"});
    EXPECT_EQ(first->controllers()[0]->state(), AdvertBaseController::STATE_LOADED);
    EXPECT_EQ(second->controllers()[0]->state(), AdvertBaseController::STATE_LOADED);

    auto parsed = platform::parseJson(document(kAllVendors, "[" + places + "]"));
    // The pointers first and second still refer to the placements of the earlier pass, which are
    // used below; getPlacement() now returns the new ones.
    ASSERT_TRUE(manager->libInitByJConfig(*parsed.value));
    AdvertPlacement* newFirst = manager->getPlacement(std::string("first"));
    RecordingListener newListener;
    // No listener is passed, so the old placement keeps firstListener, which would hear an answer
    // if one still came this way.
    first->load(nullptr);  // the replaced controller asks again
    newFirst->load(nullptr, &newListener);
    EXPECT_EQ(first->controllers()[0]->state(), AdvertBaseController::STATE_LOADING);
    settle();
    // Two requests for unitA are open, one from the old controller and one from the new. Both
    // answers land at the new one, which explains the two equal calls.
    EXPECT_EQ(newListener.calls, (std::vector<std::string>{"loaded 3 first", "loaded 3 first"}))
        << "both answers for unitA reach the controller of the latest pass";
    EXPECT_EQ(first->controllers()[0]->state(), AdvertBaseController::STATE_LOADING) << "the backup hears nothing";
    // Still only the loaded call from before the second pass.
    EXPECT_EQ(firstListener.calls.size(), 1u);
}

// Plays whole rewarded ads with the reward switched off and on, then an interstitial that fails to
// show. In the first part the reward call sits between showed and finished, or is missing.
TEST_F(NetworkTest, TopOnRewardedAndInterstitialFlowsThroughTheSimulatedServer) {
    AdvertManager* manager = makeManager(document(
        kAllVendors, "[" + place("r", "RewardVideo", unit("TopOn", "tr")) + "," + place("i", "Interstitial", unit("TopOn", "ti")) + "]"));
    AdvertPlacement& r = *manager->getPlacement(std::string("r"));
    RecordingListener rl;
    // Rate 0.0 never gives the reward and rate 1.0 gives it each time, so the random draw has no
    // influence on the result.
    for (double rate : {0.0, 1.0}) {
        SCOPED_TRACE(rate);
        configure([rate](auto& s) { s.of("TopOn").rewardRate = rate; });
        rl.calls.clear();
        r.load(nullptr, &rl);
        settle();
        // Cleared so that the isLoaded line found below is a new one.
        capture->clear();
        auto& c = controller<AdvertTopOnRewardedVideoController>(r);
        EXPECT_TRUE(r.isLoaded());
        EXPECT_TRUE(hasLine("VEMUMSG TopOnRewaredController adver VEMUTopOnRewardVideoController ID tr isLoaded called state 2"));
        ASSERT_TRUE(r.show(nullptr));
        // The first settle delivers the showed event. finishAll() then ends the ad, and a second
        // settle is needed for the events that follow from that.
        settle();
        presenter().finishAll();
        settle();
        if (rate == 0.0) {
            EXPECT_EQ(rl.calls, (std::vector<std::string>{"loaded 5 r", "showed 5 r", "finished 5 r"}));
        } else {
            EXPECT_EQ(rl.calls, (std::vector<std::string>{"loaded 5 r", "showed 5 r", "rewarded 5 r", "finished 5 r"}));
        }
        // Loading: the state line comes first and answers false.
        c.load(nullptr, nullptr);
        // Cleared right before the question, so that the first text in the log is the one written
        // by Loaded() itself.
        capture->clear();
        EXPECT_FALSE(c.Loaded());
        auto all = texts();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0], "VEMUMSG TopOnRewaredController adver VEMUTopOnRewardVideoController ID tr isLoaded called state 1");
        // Lets the open load finish, so the next round does not begin with an unanswered request.
        settle();
    }

    AdvertPlacement& i = *manager->getPlacement(std::string("i"));
    // From here each show fails. show() still answers true, because the request is accepted and
    // the failure arrives later as a callback.
    configure([](auto& s) { s.of("TopOn").showFailureRate = 1.0; });
    i.load(nullptr, &listener);
    settle();
    ASSERT_TRUE(i.show(nullptr));
    settle();
    EXPECT_TRUE(hasLine("VEMUMSG TopOnIntersController adver Developer callback onInterstitialAdFailedToShow :ti"));
    // The failed show makes the controller load again, and the ready event of that load is the
    // last one reported.
    EXPECT_EQ(adEvents("TopOn-Interstitial").back(), "onAdReady") << "no analytics event of its own: a new load";
    // The failed ad must not hold the place on screen, or later shows of this placement would be
    // refused.
    EXPECT_EQ(i.fullScreenOnScreen(), nullptr);
    EXPECT_TRUE(i.isLoaded());
}

// ---------------------------------------------------------------- Admob

TEST_F(NetworkTest, AdmobUsesThePublishedTestUnitsInDebugMode) {
    struct Case {
        const char* type;
        const char* testUnit;
    };
    const Case cases[] = {{"Banner", "ca-app-pub-3940256099942544/6300978111"},
                          {"Interstitial", "ca-app-pub-3940256099942544/1033173712"},
                          {"FullVideo", "ca-app-pub-3940256099942544/1033173712"},
                          {"RewardVideo", "ca-app-pub-3940256099942544/5224354917"}};
    for (bool debug : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.type) + (debug ? " debug" : ""));
            AdvertManager::destroyInstance();
            AdvertNetworks::resetForTests(true);
            AdvertPlacement& p = build(place("p", c.type, unit("Admob", "configured")), debug);
            // A second build from the same document gives a separate controller, which Equals()
            // must treat as the same unit.
            AdvertPlacement& q = build(place("p", c.type, unit("Admob", "configured")), debug);
            auto& controller = *p.controllers()[0];
            EXPECT_EQ(controller.ID(), debug ? std::string(c.testUnit) : std::string("configured"));
            EXPECT_TRUE(controller.Equals(*q.controllers()[0]));
            p.load(nullptr);
            EXPECT_NE(hub().admob().server().calls().back().find(debug ? c.testUnit : "configured"), std::string::npos);
        }
    }
    AdvertManager::destroyInstance();
    // The swap is limited to Admob: in debug mode a TopOn unit keeps its own id.
    AdvertPlacement& topOn = build(place("p", "Interstitial", unit("TopOn", "t1")), true);
    EXPECT_EQ(topOn.controllers()[0]->ID(), std::string("t1"));
}

TEST_F(NetworkTest, AdmobFailedLoadsCarryTheirTexts) {
    AdvertManager* manager = makeManager(document(
        kAllVendors, "[" + place("b", "Banner", unit("Admob", "ab")) + "," + place("i", "Interstitial", unit("Admob", "ai")) + "]"));
    // With a fill rate of 0 each load is answered with "No fill".
    configure([](auto& s) { s.of("Admob").fillRate = 0; });
    manager->getPlacement(std::string("b"))->load(nullptr);
    manager->getPlacement(std::string("i"))->load(nullptr);
    settle();
    // The banner puts "errcode" before the network's message, both in the line and in the event
    // value. The interstitial passes the message on as it is.
    EXPECT_TRUE(hasLine("VEMUMSG AdmobBannerController Banner onAdFailed message errcode No fill for ab"));
    EXPECT_TRUE(hasLine("VEMUMSG AdmobIntersController Interstitial onError message No fill for ai"));
    bool bannerValue = false, interValue = false;
    // The reports also hold the requests, so the loop looks for one match for each controller
    // instead of relying on a position.
    for (const auto& r : reports()) {
        bannerValue |= r.name == "Admob-Banner" && r.params.ends_with("|event-value,errcode No fill for ab");
        interValue |= r.name == "Admob-Interstitial" && r.params.ends_with("|event-value,No fill for ai");
    }
    EXPECT_TRUE(bannerValue);
    EXPECT_TRUE(interValue);
}

// A banner's readiness follows its view: not ready before the loaded event, ready after it, and
// not ready again as soon as another load or a close takes the view away.
TEST_F(NetworkTest, AdmobBannerViewsAndReadiness) {
    AdvertPlacement& p = build(place("b", "Banner", unit("Admob", "ab")));
    auto& c = controller<AdvertAdmobBannerController>(p);
    auto& server = hub().admob().server();
    EXPECT_FALSE(c.Loaded()) << "not ready before any load";
    p.load(nullptr, &listener);
    // The first request is still open, so this one makes no second view.
    p.load(nullptr, &listener);
    EXPECT_EQ(journalCount(server, "BannerView ab 320x50 bottom"), 1u) << "the second load is ignored while loading";
    EXPECT_TRUE(hasLine("VEMUMSG AdmobBannerController VEMUAdAdmobBannerController show with ab"));
    settle();
    EXPECT_TRUE(c.Loaded());
    EXPECT_TRUE(p.show(nullptr));
    // Still one after show(), so asking for a displayed banner does not add another.
    EXPECT_EQ(presenter().onScreen().size(), 1u) << "the view displays itself";
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded 2 b", "showed 2 b"}));

    // Unlike the repeated load above, this one comes after the loaded event, so it is carried out:
    // the old view is destroyed and a new one requested.
    p.load(nullptr);
    EXPECT_EQ(journalCount(server, "BannerView.destroy ab"), 1u) << "a further load destroys the displayed view";
    EXPECT_FALSE(c.Loaded()) << "not ready again until the new view's loaded event";
    EXPECT_TRUE(presenter().onScreen().empty());
    settle();
    EXPECT_TRUE(c.Loaded());
    p.close();
    EXPECT_FALSE(c.Loaded());
    // For a banner, close() also gives up the view itself; the interstitial in the next test keeps
    // its object.
    EXPECT_EQ(c.bannerAd(), nullptr);
}

TEST_F(NetworkTest, AdmobInterstitialReadinessIsTheObjectsAndCloseKeepsIt) {
    AdvertPlacement& p = build(place("i", "Interstitial", unit("Admob", "ai")));
    auto& c = controller<AdvertAdmobInterstitialController>(p);
    p.load(nullptr, &listener);
    settle();
    // Holds the object so that it can be compared after the close.
    auto object = c.interstitialAd();
    p.close();
    EXPECT_EQ(c.interstitialAd(), object) << "close keeps the ad object";
    ASSERT_TRUE(p.show(nullptr)) << "and a later show can still show it";
    settle();
    presenter().finishAll();
    settle();
    // The state stays at loaded after the ad was shown, so it alone does not tell whether there is
    // an ad to show; Loaded() also goes by the ad object.
    EXPECT_EQ(c.state(), AdvertBaseController::STATE_LOADED);
    EXPECT_FALSE(c.Loaded()) << "the library says the shown ad is used up";
    // There is a single request in the list: with this unit's settings neither the show nor the
    // close starts a new load.
    EXPECT_EQ(adEvents("Admob-Interstitial"),
              (std::vector<std::string>{"request", "onAdReady", "onAdShow", "onAdClosed"}));
}

// With a show limit of 1 the first show already triggers a reload, while the ad is still on
// screen. The controller must then take a new ad object and keep the old one alive until its
// closed event.
TEST_F(NetworkTest, AdmobShowCountReloadReleasesTheOnScreenObjectOnlyAtItsClose) {
    AdvertPlacement& p = build(place("i", "Interstitial", unit("Admob", "ai", 0, 1)));
    auto& c = controller<AdvertAdmobInterstitialController>(p);
    auto& server = hub().admob().server();
    p.load(nullptr, &listener);
    settle();
    // This pointer keeps the first object reachable after the controller has moved on to the next
    // one.
    auto shown = c.interstitialAd();
    ASSERT_TRUE(p.show(nullptr));
    // Only the waiting events are run here, so the reload has started but its answer has not come
    // in yet.
    deliver();  // the opened event: the reload starts while the ad is on screen
    EXPECT_TRUE(hasLine("VEMUMSG AdvertBaseController AdmobIntersController ID ai source Admob showDate touch, reload"));
    EXPECT_NE(c.interstitialAd(), shown) << "the reload made the next object at once";
    EXPECT_FALSE(shown->isDestroyed());
    // The replaced object is counted apart until it closes; destroying it now would take away an
    // ad that the user is watching.
    EXPECT_EQ(c.retiredOnScreen(), 1u);
    EXPECT_EQ(presenter().onScreen().size(), 1u);
    settle();
    presenter().finishAll();
    settle();
    EXPECT_TRUE(shown->isDestroyed()) << "released once its closed event arrived";
    EXPECT_EQ(c.retiredOnScreen(), 0u);
    // Only the shown object was destroyed; the one made by the reload stays for the next show.
    EXPECT_EQ(journalCount(server, "InterstitialAd.destroy ai"), 1u);
    // The second loaded comes before finished, because the reload is answered while the first ad
    // is still up.
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"loaded 3 i", "showed 3 i", "loaded 3 i", "finished 3 i"}));
}

// The reward arrives before the close and both reach the listener. The second half lets a show
// fail and checks that the placement recovers by loading again.
TEST_F(NetworkTest, AdmobRewardedRewardThenClose) {
    AdvertPlacement& p = build(place("r", "RewardVideo", unit("Admob", "ar")));
    p.load(nullptr, &listener);
    settle();
    ASSERT_TRUE(p.show(nullptr));
    settle();
    presenter().finishAll();
    settle();
    EXPECT_EQ(adEvents("Admob-RewardVideo"),
              (std::vector<std::string>{"request", "onAdReady", "onAdShow", "onAdRewarded", "onAdClosed"}));
    EXPECT_TRUE(reports().back().params.ends_with("|event-value,AdClosed"));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertBaseController AdmobRewaredController ID ar source Admob baseOnRewarded "));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded 5 r", "showed 5 r", "rewarded 5 r", "finished 5 r"}));

    configure([](auto& s) { s.of("Admob").showFailureRate = 1; });
    p.load(nullptr);
    settle();
    ASSERT_TRUE(p.show(nullptr));
    settle();
    EXPECT_TRUE(hasLine("VEMUMSG AdmobRewaredController Rewardvideo onErrorShow message Ad failed to show"));
    // The first round left five events, indices 0 to 4. The second load adds a request at 5 and
    // onAdReady at 6, so the failure of the show is at 7.
    EXPECT_EQ(adEvents("Admob-RewardVideo").at(7), "onAdFailed");
    // The error itself is not passed to the listener; the last thing it hears is the new loaded
    // call.
    EXPECT_EQ(listener.calls.back(), "loaded 5 r") << "after the error, the placement loaded again";
    EXPECT_EQ(p.controllers()[0]->state(), AdvertBaseController::STATE_LOADED);
}

// Goes through the handlers of the three Admob controllers. The sender argument is null
// throughout, so these handlers have to work without it.
TEST_F(NetworkTest, AdmobEventTables) {
    AdvertManager* manager = makeManager(document(
        kAllVendors, "[" + place("b", "Banner", unit("Admob", "ab")) + "," + place("i", "Interstitial", unit("Admob", "ai")) +
                         "," + place("r", "RewardVideo", unit("Admob", "ar")) + "]"));
    auto line = [this](const std::string& l) { return hasLine(l); };
    // Both records are held by reference in the table lambdas and must outlive the tables.
    const platform::ads::AdmobEventArgs args;
    const platform::ads::AdmobAdErrorEventArgs error{"boom"};

    using B = AdvertAdmobBannerController;
    auto& pb = *manager->getPlacement(std::string("b"));
    runEventTable<B>(*this, pb, controller<B>(pb),
                     {{"loaded", [&](B& c) { c.HandleOnAdLoaded(nullptr, args); }, nullptr, "onAdReady"},
                      {"failed", [&](B& c) { c.HandleOnAdFailedToLoad(nullptr, error); },
                       "VEMUMSG AdmobBannerController Banner onAdFailed message errcode boom", "onAdFailed"},
                      {"opened", [&](B& c) { c.HandleOnAdOpened(nullptr, args); }, nullptr, "onAdShow"},
                      {"closed", [&](B& c) { c.HandleOnAdClosed(nullptr, args); }, nullptr, "onAdClosed"},
                      {"left", [&](B& c) { c.HandleOnAdLeavingApplication(nullptr, args); },
                       "VEMUMSG AdmobBannerController Banner HandleOnAdLeavingApplication message", "onAdClick"}},
                     "Admob-Banner", [this] { return adEvents("Admob-Banner"); }, line);
    bool closedText = false;
    // The text is taken from the record itself, so the check holds whatever its default form looks
    // like.
    for (const auto& r : reports()) closedText |= r.params.ends_with("onAdClosed|event-value," + args.toString());
    EXPECT_TRUE(closedText) << "the closed event's record in its default text form";

    using I = AdvertAdmobInterstitialController;
    auto& pi = *manager->getPlacement(std::string("i"));
    runEventTable<I>(*this, pi, controller<I>(pi),
                     {{"loaded", [&](I& c) { c.HandleOnAdLoaded(nullptr, args); },
                       "VEMUMSG AdmobIntersController Interstitial onInteractionAdLoad", "onAdReady"},
                      {"failed", [&](I& c) { c.HandleOnAdFailedToLoad(nullptr, error); },
                       "VEMUMSG AdmobIntersController Interstitial onError message boom", "onAdFailed"},
                      {"opened", [&](I& c) { c.HandleOnAdOpened(nullptr, args); },
                       "VEMUMSG AdmobIntersController Interstitial onAdShow", "onAdShow"},
                      {"closed", [&](I& c) { c.HandleOnAdClosed(nullptr, args); },
                       "VEMUMSG AdmobIntersController Interstitial onAdClosed", "onAdClosed"},
                      {"left", [&](I& c) { c.HandleOnAdLeavingApplication(nullptr, args); },
                       "VEMUMSG AdmobIntersController Interstitial onAdLeftApplication", "onAdClick"}},
                     "Admob-Interstitial", [this] { return adEvents("Admob-Interstitial"); }, line);

    using R = AdvertAdmobRewardedVideoController;
    auto& pr = *manager->getPlacement(std::string("r"));
    RecordingListener rl;
    // Attaches the listener through the placement. This adds a request to the event list, which
    // does no harm because each row compares only what was added after it began.
    pr.load(nullptr, &rl);
    runEventTable<R>(*this, pr, controller<R>(pr),
                     {{"loaded", [&](R& c) { c.HandleRewardedAdLoaded(nullptr, args); },
                       "VEMUMSG AdmobRewaredController RewardVideo onInteractionAdLoad", "onAdReady"},
                      {"failed", [&](R& c) { c.HandleRewardedAdFailedToLoad(nullptr, error); },
                       "VEMUMSG AdmobRewaredController RewardVideo onError message boom", "onAdFailed"},
                      {"opening", [&](R& c) { c.HandleRewardedAdOpening(nullptr, args); },
                       "VEMUMSG AdmobRewaredController Rewardvideo onAdShow", "onAdShow"},
                      {"failed to show", [&](R& c) { c.HandleRewardedAdFailedToShow(nullptr, error); },
                       "VEMUMSG AdmobRewaredController Rewardvideo onErrorShow message boom", "onAdFailed"},
                      {"reward", [&](R& c) { c.HandleUserEarnedReward(nullptr, {"coins", 10}); },
                       "VEMUMSG AdmobRewaredController Rewardvideo onAdReward", "onAdRewarded"},
                      {"closed", [&](R& c) { c.HandleRewardedAdClosed(nullptr, args); },
                       "VEMUMSG AdmobRewaredController Rewardvideo onAdClosed", "onAdClosed"}},
                     "Admob-RewardVideo", [this] { return adEvents("Admob-RewardVideo"); }, line);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver  placement r onAdRewarded"));
    // The table also fired a failed load and a failed show, but neither is in this list, since the
    // placement records errors and does not forward them.
    EXPECT_EQ(rl.calls, (std::vector<std::string>{"loaded 5 r", "showed 5 r", "rewarded 5 r", "finished 5 r"}));
}

// A request the network never answers: one warning naming the network and
// the unit once the set time has passed; an answered one stays quiet.
TEST_F(NetworkTest, ARequestThatHearsNothingIsReportedOnce) {
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "silent");
        AdvertManager::destroyInstance();
        AdvertNetworks::resetForTests(true);
        capture->clear();
        AdvertPlacement& p = build(place("i", "Interstitial", unit("TopOn", "quiet")));
        p.load(nullptr);
        // In the silent case this step is left out, and the deliver() calls below do not bring an
        // answer, so the request stays open.
        if (answered) settle();
        // The clock stands at 59.5 s, just under the 60 s limit, then at 60.5 s. A further 120 s
        // show that the warning is not repeated.
        clock->advance(AdvertManager::kDefaultRequestSilenceSeconds - 0.5);
        deliver();
        EXPECT_TRUE(texts(LC::Warning).empty());
        clock->advance(1.0);
        deliver();
        clock->advance(120);
        deliver();
        const std::string line = "VEMUMSG AdvertBaseController " + p.controllers()[0]->Name() +
                                 " ID quiet source TopOn asked TopOn for an ad 60 s ago and heard nothing";
        // Compares the complete list of warnings, so a second one, or one from another source,
        // fails the test too.
        EXPECT_EQ(texts(LC::Warning), answered ? std::vector<std::string>{} : std::vector<std::string>{line});
    }
}

// ---------------------------------------------------------------- Unity

TEST_F(NetworkTest, UnityInterstitialLoadsAtOnceAndTakesOnlyItsOwnEvents) {
    AdvertPlacement& p = build(place("i", "Interstitial", unit("Unity", "video")));
    auto& c = controller<AdvertUnityInterstitialController>(p);
    EXPECT_TRUE(p.load(nullptr, &listener));
    EXPECT_EQ(c.state(), AdvertBaseController::STATE_LOADED);
    EXPECT_TRUE(adEvents("Unity-Interstitial").empty()) << "no request is reported";
    // The state already says loaded while the answer is no; asking also makes the unit known to
    // the library, which then prepares it.
    EXPECT_FALSE(c.Loaded()) << "until the library reports the placement ready";
    c.onUnityAdsReady("other");
    EXPECT_TRUE(listener.calls.empty());
    settle();
    EXPECT_TRUE(c.Loaded());
    EXPECT_EQ(adEvents("Unity-Interstitial"), std::vector<std::string>{"onAdReady"});

    // Calls the controller directly with the placement as its listener, so the events still go
    // through the placement to the test's listener.
    c.loadAndShow(nullptr, &p);
    settle();
    EXPECT_EQ(presenter().onScreen().size(), 1u);
    presenter().finishAll();
    settle();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded 3 i", "showed 3 i", "finished 3 i", "loaded 3 i"}))
        << "the library readies the placement again by itself";
    // The last report is the renewed ready event, so the report of the finish is the one before
    // it.
    EXPECT_NE(reports()[reports().size() - 2].params.find("event-value,AdvertUnityInterstitial Finished"),
              std::string::npos);
}

// Rows with another unit's id must change nothing. The error callback carries no id and is
// therefore accepted as the controller's own. A skipped and a completed interstitial both count as
// closed; a failed one reports onAdFailed.
TEST_F(NetworkTest, UnityEventTables) {
    AdvertManager* manager = makeManager(document(
        kAllVendors, "[" + place("i", "Interstitial", unit("Unity", "vi")) + "," + place("r", "RewardVideo", unit("Unity", "vr")) + "]"));
    auto line = [this](const std::string& l) { return hasLine(l); };
    using I = AdvertUnityInterstitialController;
    auto& pi = *manager->getPlacement(std::string("i"));
    runEventTable<I>(*this, pi, controller<I>(pi),
                     {{"ready, other id", [](I& c) { c.onUnityAdsReady("vr"); }, nullptr, nullptr},
                      {"ready", [](I& c) { c.onUnityAdsReady("vi"); }, nullptr, "onAdReady"},
                      {"error", [](I& c) { c.onUnityAdsDidError("lost"); }, "VEMUMSG UnityIntersController adver lost",
                       "onAdFailed"},
                      {"started, other id", [](I& c) { c.onUnityAdsDidStart("vr"); }, nullptr, nullptr},
                      {"started", [](I& c) { c.onUnityAdsDidStart("vi"); }, nullptr, "onAdShow"},
                      {"skipped", [](I& c) { c.onUnityAdsDidFinish("vi", UnityShowResult::Skipped); }, nullptr,
                       "onAdClosed"},
                      {"completed", [](I& c) { c.onUnityAdsDidFinish("vi", UnityShowResult::Finished); }, nullptr,
                       "onAdClosed"},
                      {"failed", [](I& c) { c.onUnityAdsDidFinish("vi", UnityShowResult::Failed); }, nullptr,
                       "onAdFailed"},
                      {"finished, other id", [](I& c) { c.onUnityAdsDidFinish("vr", UnityShowResult::Finished); },
                       nullptr, nullptr}},
                     "Unity-Interstitial", [this] { return adEvents("Unity-Interstitial"); }, line);
    // The row after the failed one has a foreign id and reports nothing, so the failure is still
    // the last report.
    EXPECT_TRUE(reports().back().params.ends_with("|event-value,AdvertUnityInterstitial Failed"));

    using R = AdvertUnityRewardedVideoController;
    auto& pr = *manager->getPlacement(std::string("r"));
    RecordingListener rl;
    pr.load(nullptr, &rl);
    // A completed rewarded ad gives a reward and then the finish; the skipped one on the next line
    // gives only the finish. That makes three calls from two results.
    controller<R>(pr).onUnityAdsDidFinish("vr", UnityShowResult::Finished);
    controller<R>(pr).onUnityAdsDidFinish("vr", UnityShowResult::Skipped);
    EXPECT_EQ(rl.calls, (std::vector<std::string>{"rewarded 5 r", "finished 5 r", "finished 5 r"}));
    EXPECT_EQ(adEvents("Unity-RewardVideo"), (std::vector<std::string>{"onAdRewarded", "onAdClosed", "onAdClosed"}));
}

// Plays a rewarded ad to each of its possible ends. The reward depends on the result the library
// reports: an ad watched to its end without a reward comes back as Skipped and looks like one
// closed early.
TEST_F(NetworkTest, UnityRewardedResults) {
    struct Case {
        const char* name;
        // Ends the ad the way a user would; empty in the failed row, where no ad gets on screen.
        std::function<void(platform::ads::HeadlessAdPresenter&)> end;
        double showFailure;
        std::vector<std::string> events;
        const char* value;
        double rewardRate = 1.0;
    };
    const Case cases[] = {
        {"skipped", [](auto& pr) { pr.close(pr.onScreen().at(0).id); }, 0.0, {"onAdShow", "onAdClosed"},
         "AdvertUnityInterstitial Skipped"},
        {"completed", [](auto& pr) { pr.finishAll(); }, 0.0, {"onAdShow", "onAdRewarded", "onAdClosed"},
         "AdvertUnityInterstitial Finished"},
        {"completed, no reward rolled", [](auto& pr) { pr.finishAll(); }, 0.0, {"onAdShow", "onAdClosed"},
         "AdvertUnityInterstitial Skipped", 0.0},
        {"failed", [](auto&) {}, 1.0, {"onAdFailed", "onAdReady"}, "AdvertUnityInterstitial Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdvertManager::destroyInstance();
        AdvertNetworks::resetForTests(true);
        // The settings are made after the reset and before the build, so that they apply to the
        // new networks for the whole case.
        configure([&](auto& s) {
            s.of("Unity").showFailureRate = c.showFailure;
            s.of("Unity").rewardRate = c.rewardRate;
        });
        AdvertPlacement& p = build(place("r", "RewardVideo", unit("Unity", "rv")));
        p.load(nullptr, &listener);
        // The answer is not used: the question makes the unit known to the library, so that it can
        // become ready in the settle that follows.
        p.isLoaded();
        settle();
        // Drops the reports made so far, so the expected events begin with the show and leave out
        // the first onAdReady.
        native->calls.clear();
        ASSERT_TRUE(p.show(nullptr));
        settle();
        if (c.showFailure == 0) {
            ASSERT_EQ(presenter().onScreen().size(), 1u);
            EXPECT_EQ(presenter().onScreen()[0].format, platform::ads::AdFormat::Rewarded);
        }
        c.end(presenter());
        // Only the waiting events are run. A full settle could let the library ready the unit
        // again and add an onAdReady to the list. In the failed row that event is expected, as the
        // settle after show() has already brought it.
        deliver();
        EXPECT_EQ(adEvents("Unity-RewardVideo"), c.events);
        bool valueSeen = false;
        for (const auto& r : reports()) valueSeen |= r.params.ends_with(std::string("|event-value,") + c.value);
        EXPECT_TRUE(valueSeen) << c.value;
        settle();
    }
}

// A second configuration pass (a server reply) after the library readied the
// first pass's units: a kept unit is ready at once, aged from the library's
// ready time; an added one waits for its ready event; a dropped one is gone
// from the new placements.
TEST_F(NetworkTest, UnitySecondPassKeepsDropsAndAddsUnits) {
    // "keep" and "keep-r" are in both documents, "drop" only in the first and "add" only in the
    // second.
    const std::string first = "[" + place("i", "Interstitial", unit("Unity", "keep", 100000) + "," + unit("Unity", "drop")) +
                              "," + place("r", "RewardVideo", unit("Unity", "keep-r", 100000)) + "]";
    const std::string second = "[" + place("i", "Interstitial", unit("Unity", "keep", 100000) + "," + unit("Unity", "add")) +
                               "," + place("r", "RewardVideo", unit("Unity", "keep-r", 100000)) + "]";
    AdvertManager* manager = makeManager(document(kAllVendors, first));
    for (const char* name : {"i", "r"}) {
        AdvertPlacement* p = manager->getPlacement(std::string(name));
        p->load(nullptr);
        // Asking for readiness makes the first unit of each placement known to the library before
        // the settle.
        p->isLoaded();
    }
    settle();
    const int64_t readyAt = clock->localNowTicks();
    // The two seconds set the library's ready time apart from the time of the second pass, so the
    // check of loadDateTicks() can tell which one was taken.
    clock->advance(2.0);
    auto parsed = platform::parseJson(document(kAllVendors, second));
    ASSERT_TRUE(manager->libInitByJConfig(*parsed.value));

    struct Row {
        const char* placement;
        size_t index;
        const char* unit;
        bool readyAtOnce;
    };
    const Row rows[] = {{"i", 0, "keep", true}, {"i", 1, "add", false}, {"r", 0, "keep-r", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.unit);
        AdvertPlacement* p = manager->getPlacement(std::string(row.placement));
        // The interstitial placement has two units in the second document and the rewarded one has
        // one.
        ASSERT_EQ(p->controllers().size(), row.index == 0 && std::string(row.placement) == "r" ? 1u : 2u);
        AdvertBaseController& c = *p->controllers().at(row.index);
        EXPECT_EQ(*c.configuredId(), row.unit);
        // For the added unit this call has a second effect: the library hears of it and can have
        // it ready after the settle further down.
        EXPECT_EQ(c.Loaded(), row.readyAtOnce);
        // A kept unit takes over the time at which the library became ready; a unit that is not
        // ready yet has 0.
        EXPECT_EQ(c.loadDateTicks(), row.readyAtOnce ? readyAt : 0);
        const std::string line = std::string("VEMUMSG ") + c.Name() + " placement " + row.unit +
                                 " already ready in the library, taken as loaded";
        EXPECT_EQ(countLines(line), row.readyAtOnce ? 1u : 0u);
    }
    for (const auto& c : manager->getPlacement(std::string("i"))->controllers()) EXPECT_NE(*c->configuredId(), "drop");

    // The kept unit shows; the added one becomes ready with its own event.
    AdvertPlacement* p = manager->getPlacement(std::string("i"));
    EXPECT_TRUE(p->show(nullptr, &listener));
    settle();
    EXPECT_TRUE(p->controllers()[1]->Loaded());
    // The clock has not been moved since the second pass, so the added unit's time is the present
    // one.
    EXPECT_EQ(p->controllers()[1]->loadDateTicks(), clock->localNowTicks());

    // The age counts from the library's ready time: 10 s after it the kept
    // rewarded unit is too old, as it would be for the first pass's controller.
    clock->advance(8.5);
    // The two steps make 2 + 8.5 = 10.5 s since the ready time, but only 8.5 s since the second
    // pass. The unit is too old only if the age is counted from the ready time.
    EXPECT_FALSE(manager->getPlacement(std::string("r"))->controllers()[0]->Loaded());
}

// The library's error callback names no placement, so each controller that listens takes it as its
// own: b goes into the error state with a text about "va".
TEST_F(NetworkTest, UnityErrorReachesEveryListeningController) {
    AdvertManager* manager = makeManager(document(
        kAllVendors, "[" + place("a", "Interstitial", unit("Unity", "va")) + "," + place("b", "Interstitial", unit("Unity", "vb")) + "]"));
    configure([](auto& s) { s.of("Unity").fillRate = 0; });
    AdvertPlacement* a = manager->getPlacement(std::string("a"));
    AdvertPlacement* b = manager->getPlacement(std::string("b"));
    a->load(nullptr);
    b->load(nullptr);
    a->isLoaded();  // the library learns "va" and fails to fill it
    settle();
    EXPECT_EQ(a->controllers()[0]->state(), AdvertBaseController::STATE_ERROR);
    EXPECT_EQ(b->controllers()[0]->state(), AdvertBaseController::STATE_ERROR);
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver  placement a onAdError No fill for va"));
    EXPECT_TRUE(hasLine("VEMUMSG AdvertPlacement adver  placement b onAdError No fill for va"));
    // One line from each of the two controllers, for a single error of the library.
    EXPECT_EQ(countLines("VEMUMSG UnityIntersController adver No fill for va"), 2u);
    a->load(nullptr);
    // The error does not block the controller; Unity's load sets the loaded state without waiting
    // for the network.
    EXPECT_EQ(a->controllers()[0]->state(), AdvertBaseController::STATE_LOADED) << "the next load is loaded at once";
}

// The Unity banner gets its events through callbacks passed along with the load and show options.
// The position is set right before each load, so it must also be the second to last server call
// after a close and a new load.
TEST_F(NetworkTest, UnityBannerOptionsCallbacks) {
    AdvertPlacement& p = build(place("b", "Banner", unit("Unity", "ub")));
    auto& server = hub().unity().server();
    p.load(nullptr, &listener);
    EXPECT_EQ(server.calls().back(), "bannerLoad ub");
    EXPECT_EQ(server.calls()[server.calls().size() - 2], "bannerSetPosition top");
    settle();
    EXPECT_TRUE(hasLine("VEMUMSG UnityBannerController adver AdvertUnityBanner On Ready"));
    ASSERT_TRUE(p.show(nullptr));
    settle();
    EXPECT_TRUE(hasLine("VEMUMSG UnityBannerController adver AdvertUnityBanner Show called"));
    ASSERT_EQ(presenter().onScreen().size(), 1u);
    EXPECT_EQ(presenter().onScreen()[0].position, "top");
    // Ends the banner from the library's side, without close(); the controller has to hear of it
    // and report the finish.
    presenter().close(presenter().onScreen()[0].id);  // hidden by the library
    settle();
    EXPECT_TRUE(reports().back().params.ends_with("event-name,onAdClosed|event-value,AdverUnityBanner On Finish"));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded 2 b", "showed 2 b", "finished 2 b"}));
    p.close();
    // close() hides the banner and destroys it as well, and the load after it asks for the banner
    // anew.
    EXPECT_EQ(server.calls().back(), "bannerHide destroy");
    p.load(nullptr);
    EXPECT_EQ(server.calls().back(), "bannerLoad ub");
    EXPECT_EQ(server.calls()[server.calls().size() - 2], "bannerSetPosition top");
}

}  // namespace
}  // namespace adstest
