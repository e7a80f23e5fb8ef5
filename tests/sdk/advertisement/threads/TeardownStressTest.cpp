// Network threads keep delivering events while the main thread runs a second
// configuration pass, and while it ends the ad manager: every event that
// still arrives is dropped or delivered on the main thread, with no data race
// and nothing left in the queue (this suite also runs under TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sdk/advertisement/AdvertTimers.h"
#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

class MainThreadListener : public AdvertListener {
public:
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> offMainThread{false};
    int calls = 0;
    void onAdLoaded(int, const std::string&) override { note(); }
    void onAdShowed(int, const std::string&) override { note(); }
    void onAdClicked(int, const std::string&) override { note(); }
    void onAdRewarded(int, const std::string&) override { note(); }
    void onAdError(int, const std::string&, const std::string&) override { note(); }
    void onAdFinished(int, const std::string&) override { note(); }

private:
    void note() {
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
        ++calls;
    }
};

class TeardownStressTest : public AdsTest {
protected:
    const std::vector<std::string> positions = {"ti", "tr", "ai", "ar"};

    AdvertManager* start() {
        AdvertNetworks::resetForTests(false);
        auto settings = hub().settings();
        for (auto* s : {&settings.of("TopOn"), &settings.of("Admob"), &settings.of("Unity")}) {
            s->loadLatencySeconds = 0;
            s->fillRate = 1;
        }
        settings.displaySeconds = 0;
        hub().configure(settings);
        AdvertManager* manager = makeManager(allPlacements());
        log->clearSinks();  // only the outcome matters here
        for (const auto& p : positions) EXPECT_TRUE(manager->getPlacement(p)->load(nullptr, &listener));
        return manager;
    }

    static std::string allPlacements() {
        return document(kAllVendors, "[" + place("ti", "Interstitial", unit("TopOn", "t-inter", 0, 1)) + "," +
                                         place("tr", "RewardVideo", unit("TopOn", "t-reward", 0, 1)) + "," +
                                         place("ai", "Interstitial", unit("Admob", "a-inter", 0, 1)) + "," +
                                         place("ar", "RewardVideo", unit("Admob", "a-reward", 0, 1)) + "]");
    }

    // TopOn's library threads report clicks in two bursts of kBurst each:
    // the first on their own, the second once the main thread opens it
    // (just before what the test does under fire). False when the
    // controllers gave the library no listeners.
    static constexpr int kBurst = 1500;
    static constexpr int kThreads = 4;

    bool startNetworkThreads() {
        auto interstitial = hub().topOn().interstitial().listener();
        auto rewarded = hub().topOn().rewardedVideo().listener();
        if (!interstitial || !rewarded) return false;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([this, t, interstitial, rewarded] {
                const platform::ads::TopOnCallbackInfo info{"TopOn", "x"};
                auto burst = [&] {
                    for (int i = 0; i < kBurst; ++i) {
                        if (t % 2 == 0) interstitial->onInterstitialAdClick("t-inter", info);
                        else rewarded->onRewardedVideoAdPlayClicked("t-reward", info);
                        ++delivered;
                        if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
                    }
                };
                burst();
                while (!secondBurst.load()) std::this_thread::yield();
                burst();
            });
        }
        return true;
    }

    // Frames until `count` events were delivered by the network threads
    // (bounded), then one more to run what they posted.
    void framesUntilDelivered(AdvertManager* manager, int count) {
        for (int f = 0; delivered.load() < count && f < 100000; ++f) {
            frame(manager);
            std::this_thread::yield();
        }
        frame(manager);
    }

    // One main-thread frame: shows what is ready, loads the rest, runs the queue.
    void frame(AdvertManager* manager) {
        if (manager) {
            for (const auto& p : positions) {
                AdvertPlacement* placement = manager->getPlacement(p);
                if (!placement) continue;
                if (placement->isLoaded()) placement->show(nullptr, &listener);
                else placement->load(nullptr, &listener);
            }
        }
        hub().advance(1.0 / 60);
        engine::MainThreadQueue::global().drain();
    }

    void finish() {
        secondBurst = true;
        for (auto& t : threads) t.join();
        // Quiet: several rounds in a row that leave nothing queued but the ad
        // timers' own once-a-frame check (sdk/advertisement/AdvertTimers.h).
        const auto timerCheck = [] { return AdvertTimers::pending() > 0 ? size_t{1} : size_t{0}; };
        for (int i = 0, quiet = 0; i < 400 && quiet < 3; ++i) {
            hub().advance(1.0 / 60);
            hub().waitIdle();
            engine::MainThreadQueue::global().drain();
            const bool busy = engine::MainThreadQueue::global().pending() > timerCheck() || hub().hasTimedWork();
            quiet = busy ? 0 : quiet + 1;
        }
        EXPECT_EQ(engine::MainThreadQueue::global().pending(), timerCheck());
        EXPECT_FALSE(listener.offMainThread);
        EXPECT_EQ(delivered.load(), 2 * kThreads * kBurst);
        log->addSink(capture);
    }

    MainThreadListener listener;
    std::vector<std::thread> threads;
    std::atomic<bool> secondBurst{false};
    std::atomic<int> delivered{0};
};

// The second pass (a downloaded configuration) keeps the first placements as
// the backup and builds new ones, while TopOn's threads deliver clicks.
TEST_F(TeardownStressTest, ASecondConfigurationPassWhileNetworkThreadsDeliverEvents) {
    AdvertManager* manager = start();
    ASSERT_TRUE(startNetworkThreads());
    const int firstPass = AdvertManager::currentConfigurationPass();
    framesUntilDelivered(manager, kThreads * kBurst);
    const int callsBefore = listener.calls;
    secondBurst = true;
    manager = makeManager(document(kAllVendors, "[" + place("ti", "Interstitial", unit("TopOn", "t-inter", 0, 1)) +
                                                   "," + place("ai", "Interstitial", unit("Admob", "a-inter", 0, 1)) +
                                                   "]"));
    EXPECT_EQ(AdvertManager::currentConfigurationPass(), firstPass + 1);
    for (const std::string p : {"ti", "ai"}) EXPECT_TRUE(manager->getPlacement(p)->load(nullptr, &listener));
    framesUntilDelivered(manager, 2 * kThreads * kBurst);
    finish();
    EXPECT_GT(callsBefore, 0) << "no click of the first burst reached the listener";
}

// Clicks keep coming while the ad manager ends, and after: they are dropped.
TEST_F(TeardownStressTest, TheAdManagerEndsWhileNetworkThreadsDeliverEvents) {
    AdvertManager* manager = start();
    ASSERT_TRUE(startNetworkThreads());
    framesUntilDelivered(manager, kThreads * kBurst);
    EXPECT_GT(listener.calls, 0);
    secondBurst = true;
    AdvertManager::destroyInstance();
    EXPECT_EQ(AdvertManager::Instance(), nullptr);
    framesUntilDelivered(nullptr, 2 * kThreads * kBurst);
    finish();
}

}  // namespace
}  // namespace adstest
