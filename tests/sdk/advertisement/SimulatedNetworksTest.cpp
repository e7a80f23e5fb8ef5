/*
 * Checks the simulated ad networks from the bottom up: the ad server, the settings reader and the
 * headless presenter alone, then the networks under the ad manager, and last the match between the
 * network table and the controller families. The timing tests move time themselves, by advance(),
 * tick() or engine frames, so the moment of an answer can be asserted. Server answers and
 * presenter events come through callbacks and are mostly recorded in lists whose order and length
 * are compared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/World.h"
#include "platform/ads/AdNetworks.h"
#include "sdk/advertisement/AdvertControllerFamily.h"
#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

using platform::ads::AdNetworkSettings;
using platform::ads::LoadOutcome;
using platform::ads::SimAdServer;

TEST(SimAdServerTest, OutcomesFollowTheSettingsAndCompleteAfterTheLatency) {
    struct Case {
        const char* name;
        AdNetworkSettings settings;
        bool filled;
        int code;
    };
    // The failing entry keeps the default fill rate of 1 and is still expected unfilled, so a
    // network error takes precedence over a fill.
    AdNetworkSettings fill, noFill, failing;
    fill.loadLatencySeconds = 0.5;
    noFill.fillRate = 0;
    noFill.loadLatencySeconds = 0.5;
    failing.loadFailureRate = 1;
    failing.loadLatencySeconds = 0.5;
    const Case cases[] = {{"fills", fill, true, 0},
                          {"no fill", noFill, false, SimAdServer::kNoFillCode},
                          {"fails", failing, false, SimAdServer::kNetworkErrorCode}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimAdServer server("Test");
        server.configure(c.settings);
        std::vector<LoadOutcome> outcomes;
        server.requestLoad("u", [&](const LoadOutcome& o) { outcomes.push_back(o); });
        EXPECT_TRUE(server.hasTimedWork());
        // 0.3 falls short of the 0.5 latency, and the further 0.2 reaches it exactly, so the
        // answer is due at the latency and not a step later.
        server.advance(0.3);
        EXPECT_TRUE(outcomes.empty());
        server.advance(0.2);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].filled, c.filled);
        EXPECT_EQ(outcomes[0].code, c.code);
        EXPECT_FALSE(server.hasTimedWork());
    }
}

TEST(SimAdServerTest, StepModeIgnoresTimeAndCompletesInRequestOrder) {
    SimAdServer server("Test");
    AdNetworkSettings s;
    s.stepMode = true;
    server.configure(s);
    std::vector<std::string> done;
    for (const char* unit : {"a", "b", "c"}) server.requestLoad(unit, [&done, unit](const LoadOutcome&) { done.push_back(unit); });
    server.advance(100);
    EXPECT_TRUE(done.empty());
    // Three requests are waiting here, yet none counts as timed work, since only step() and
    // stepAll() answer them.
    EXPECT_FALSE(server.hasTimedWork());
    EXPECT_TRUE(server.step());
    EXPECT_EQ(done, std::vector<std::string>{"a"});
    EXPECT_EQ(server.stepAll(), 2u);
    EXPECT_EQ(done, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(server.step());
}

TEST(SimAdServerTest, FillRateIsASeededShare) {
    SimAdServer server("Test");
    AdNetworkSettings s;
    s.fillRate = 0.25;
    s.seed = 42;
    s.stepMode = true;
    server.configure(s);
    int filled = 0;
    for (int i = 0; i < 4000; ++i) server.requestLoad("u", [&](const LoadOutcome& o) { filled += o.filled; });
    server.stepAll();
    // About 1000 of the 4000 requests should fill; the tolerance of 0.03 allows 120 either way,
    // and the fixed seed keeps the result the same from run to run.
    EXPECT_NEAR(filled / 4000.0, 0.25, 0.03);
}

TEST(AdNetworksSettingsTest, ReadsKnownKeysClampsRatesAndKeepsTheRest) {
    platform::ads::AdNetworksSettings s;
    // Rates are clamped to the range 0 to 1 and latency to at least 0, so 2 becomes 1, and -1 and
    // -0.5 become 0; the top-level stepMode applies to every network, even Admob, which the text
    // doesn't name.
    ASSERT_TRUE(s.read(R"({"TopOn":{"fillRate":2,"loadLatency":-1,"seed":9},"Unity":{"rewardRate":-0.5},
                           "presenter":{"displaySeconds":3,"clickEachShow":true},"stepMode":true})"));
    EXPECT_EQ(s.of("TopOn").fillRate, 1.0);
    EXPECT_EQ(s.of("TopOn").loadLatencySeconds, 0.0);
    EXPECT_EQ(s.of("TopOn").seed, 9u);
    EXPECT_EQ(s.of("Unity").rewardRate, 0.0);
    EXPECT_EQ(s.of("Admob").fillRate, 1.0) << "absent keys keep the defaults";
    EXPECT_EQ(s.displaySeconds, 3.0);
    EXPECT_TRUE(s.clickEachShow);
    EXPECT_TRUE(s.of("TopOn").stepMode && s.of("Admob").stepMode && s.of("Unity").stepMode);
    EXPECT_EQ(s.read("[1]").error(), "not a JSON object");
    const platform::Status notJson = s.read("{oops");
    EXPECT_FALSE(notJson);
    EXPECT_FALSE(notJson.error().empty());
}

struct RecordingClient : platform::ads::AdPresentationClient {
    std::vector<std::string> calls;
    void presentationClicked(uint64_t id) override { calls.push_back("clicked " + std::to_string(id)); }
    void presentationCompleted(uint64_t id) override { calls.push_back("completed " + std::to_string(id)); }
    void presentationClosed(uint64_t id) override { calls.push_back("closed " + std::to_string(id)); }
};

TEST(HeadlessAdPresenterTest, ClosesFullScreenAdsAfterTheirTimeAndKeepsBanners) {
    platform::ads::HeadlessAdPresenter presenter(1.0);
    auto client = std::make_shared<RecordingClient>();
    presenter.show({1, "TopOn", "u", platform::ads::AdFormat::Banner, "top"}, client);
    presenter.show({2, "Admob", "v", platform::ads::AdFormat::Interstitial, ""}, client);
    presenter.show({3, "Unity", "w", platform::ads::AdFormat::Rewarded, ""}, client);
    presenter.hide(3);
    EXPECT_TRUE(presenter.hasTimedWork());
    // 0.6 and 0.4 add up to the display time of 1.0; ad 2 then completes before it closes, and the
    // banner isn't timed, so no timed work is left although it stays on screen.
    presenter.tick(0.6);
    EXPECT_TRUE(client->calls.empty());
    presenter.tick(0.4);
    EXPECT_EQ(client->calls, (std::vector<std::string>{"completed 2", "closed 2"})) << "a hidden ad reports nothing";
    EXPECT_FALSE(presenter.hasTimedWork());
    ASSERT_EQ(presenter.onScreen().size(), 1u);
    presenter.close(1);
    EXPECT_EQ(client->calls.back(), "closed 1");
    client.reset();
    // The empty weak_ptr stands for a client already destroyed; the ad must still leave the screen
    // when its time is up.
    presenter.show({4, "TopOn", "u", platform::ads::AdFormat::Interstitial, ""}, std::weak_ptr<RecordingClient>());
    presenter.tick(2);  // a client that is gone hears nothing
    EXPECT_TRUE(presenter.onScreen().empty());
}

class AdNetworkSettingsFileTest : public AdsTest {};

TEST_F(AdNetworkSettingsFileTest, TheDataFolderFileSetsTheNetworksAndABadOneIsOneErrorLine) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // makeManager() runs.
    std::ofstream(root / "data" / "ad_networks.json") << R"({"Admob":{"fillRate":0}})";
    AdvertManager* manager =
        makeManager(document(kAllVendors, "[" + place("i", "Interstitial", unit("Admob", "ai") + "," + unit("TopOn", "ti")) + "]"));
    EXPECT_EQ(hub().settings().of("Admob").fillRate, 0.0);
    RecordingListener listener;
    manager->getPlacement(std::string("i"))->load(nullptr, &listener);
    settle();
    // Admob is the first unit and has nothing to fill with; TopOn fills, so the placement reports
    // loaded once and no error.
    EXPECT_EQ(manager->getPlacement(std::string("i"))->controllers()[0]->state(), AdvertBaseController::STATE_ERROR);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"loaded 3 i"});

    AdvertManager::destroyInstance();
    std::ofstream(root / "data" / "ad_networks.json") << "not json";
    // Cleared so that the count covers only the start with the bad file.
    capture->clear();
    makeManager(document("[]", "[]"));
    EXPECT_EQ(countLines("VEMUMSG AdvertNetworks ad network settings "), 1u);
}

}  // namespace
}  // namespace adstest

namespace adstest {
namespace {

TEST_F(AdNetworkSettingsFileTest, EngineFramesDriveLatencyAndTheHeadlessDisplayTime) {
    AdvertNetworks::resetForTests(false);
    auto settings = hub().settings();
    settings.of("Admob").loadLatencySeconds = 0.25;
    settings.displaySeconds = 0.5;
    hub().configure(settings);
    engine::World world;
    world.setVirtualClock(clock);
    AdvertManager* manager = makeManager(document(kAllVendors, "[" + place("i", "Interstitial", unit("Admob", "ai")) + "]"));
    AdvertPlacement* p = manager->getPlacement(std::string("i"));
    RecordingListener listener;
    p->load(nullptr, &listener);

    // Stops at 600 frames, ten seconds of engine time, so a lost event fails the upper bounds
    // below instead of hanging the test.
    auto framesUntil = [&](const std::function<bool()>& done) {
        int frames = 0;
        while (!done() && frames < 600) {
            world.frame(1.0f / 60);
            hub().waitIdle();
            ++frames;
        }
        return frames;
    };
    // 0.25 s at 60 frames a second is 15 frames, and 0.5 s is 30; the upper bounds leave a few
    // frames for events to pass through the queue.
    int loadFrames = framesUntil([&] { return !listener.calls.empty(); });
    EXPECT_GE(loadFrames, 15) << "a quarter of a second of frames";
    EXPECT_LE(loadFrames, 20);
    // show() gets no listener of its own, yet the showed and finished events are expected at the
    // listener given to load().
    ASSERT_TRUE(p->show(nullptr));
    int showFrames = framesUntil([&] { return listener.calls.size() >= 3; });
    EXPECT_GE(showFrames, 30) << "half a second on screen";
    EXPECT_LE(showFrames, 36);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"loaded 3 i", "showed 3 i", "finished 3 i"}));
    for (int i = 0; i < 5; ++i) world.frame(1.0f / 60);
    EXPECT_EQ(engine::MainThreadQueue::global().pending(), 0u) << "the pump stops when nothing waits";
}

// The table of networks is whole: each network has its simulated library,
// its settings entry and the SDK's controller family; the SDK has no family
// the table lacks.
TEST(AdNetworkTable, EveryNetworkHasItsLibrarySettingsAndControllerFamily) {
    platform::ads::AdNetworks networks;
    const platform::ads::AdNetworksSettings settings;
    for (const auto& n : platform::ads::adNetworkTable()) {
        SCOPED_TRACE(n.name);
        EXPECT_NE(networks.network(n.name), nullptr);
        EXPECT_EQ(settings.networks.count(n.name), 1u);
        const AdvertControllerFamily* family = findAdvertControllerFamily(n.sourceKey);
        ASSERT_NE(family, nullptr);
        // An empty JSON object must be enough for the family to make an interstitial controller.
        EXPECT_NE(family->make(AdvertManager::ADTYPE_INTERSTITIAL, platform::JsonValue::object(), "a", "d", false),
                  nullptr);
    }
    for (const AdvertControllerFamily* f : advertControllerFamilies())
        EXPECT_NE(platform::ads::findAdNetwork(f->source), nullptr) << f->source;
    EXPECT_EQ(platform::ads::findAdNetwork("vivo"), nullptr) << "known sources without controllers are not networks";
}

}  // namespace
}  // namespace adstest
