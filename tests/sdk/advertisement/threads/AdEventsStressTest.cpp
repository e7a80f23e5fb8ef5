// Network threads deliver many events while the main thread loads, shows and
// asks readiness; every event must reach the placements' listeners, on the
// main thread, with no data race (this suite also runs under TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

class CountingListener : public AdvertListener {
public:
    std::map<std::string, int> counts;
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;
    void onAdLoaded(int, const std::string& p) override { add("loaded " + p); }
    void onAdShowed(int, const std::string& p) override { add("showed " + p); }
    void onAdClicked(int, const std::string& p) override { add("clicked " + p); }
    void onAdRewarded(int, const std::string& p) override { add("rewarded " + p); }
    void onAdError(int, const std::string& p, const std::string&) override { add("error " + p); }
    void onAdFinished(int, const std::string& p) override { add("finished " + p); }
    int total(const std::string& prefix) const {
        int n = 0;
        for (const auto& [k, v] : counts) n += k.rfind(prefix, 0) == 0 ? v : 0;
        return n;
    }

private:
    void add(const std::string& key) {
        offMainThread |= std::this_thread::get_id() != mainThread;
        ++counts[key];
    }
};

class AdEventsStressTest : public AdsTest {};

TEST_F(AdEventsStressTest, ThousandsOfNetworkThreadEventsWhileTheMainThreadLoadsAndShows) {
    AdvertNetworks::resetForTests(false);
    auto settings = hub().settings();
    for (auto* s : {&settings.of("TopOn"), &settings.of("Admob"), &settings.of("Unity")}) {
        s->loadLatencySeconds = 0;
        s->fillRate = 1;
    }
    settings.displaySeconds = 0;  // every full-screen ad closes at the next tick
    hub().configure(settings);

    const std::vector<std::string> positions = {"ti", "tr", "ai", "ar"};
    const std::string places = place("ti", "Interstitial", unit("TopOn", "t-inter", 0, 1)) + "," +
                               place("tr", "RewardVideo", unit("TopOn", "t-reward", 0, 1)) + "," +
                               place("ai", "Interstitial", unit("Admob", "a-inter", 0, 1)) + "," +
                               place("ar", "RewardVideo", unit("Admob", "a-reward", 0, 1));
    AdvertManager* manager = makeManager(document(kAllVendors, "[" + places + "]"));
    // The stress writes many lines; only the counts matter here.
    log->clearSinks();

    CountingListener listener;
    for (const auto& p : positions) ASSERT_TRUE(manager->getPlacement(p)->load(nullptr, &listener));

    // Other network threads: clicks reported by the TopOn library, as its
    // own threads would, for both formats, concurrently.
    constexpr int kThreads = 4;
    constexpr int kClicksPerThread = 2500;
    auto interstitialListener = hub().topOn().interstitial().listener();
    auto rewardedListener = hub().topOn().rewardedVideo().listener();
    ASSERT_TRUE(interstitialListener && rewardedListener);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            const platform::ads::TopOnCallbackInfo info{"TopOn", "x"};
            for (int i = 0; i < kClicksPerThread; ++i) {
                if (t % 2 == 0) interstitialListener->onInterstitialAdClick("t-inter", info);
                else rewardedListener->onRewardedVideoAdPlayClicked("t-reward", info);
            }
        });
    }
    go = true;

    auto& presenter = *hub().headlessPresenter();
    auto& queue = engine::MainThreadQueue::global();
    int readinessQuestions = 0;
    // At least 1500 frames, and on until 800 ads were shown: the networks'
    // threads are never waited for, so on a busy machine they lag behind.
    for (int frame = 0; frame < 1500 || (presenter.shownCount() < 800 && frame < 100000); ++frame) {
        if (frame >= 1500) std::this_thread::yield();
        for (const auto& p : positions) {
            AdvertPlacement* placement = manager->getPlacement(p);
            ++readinessQuestions;
            if (placement->isLoaded()) placement->show(nullptr, &listener);
            else placement->load(nullptr, &listener);
        }
        hub().advance(1.0 / 60);
        queue.drain();
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 200; ++i) {
        hub().advance(1.0 / 60);
        hub().waitIdle();
        if (!queue.drain() && !hub().hasTimedWork()) break;
    }
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_TRUE(presenter.onScreen().empty());

    EXPECT_FALSE(listener.offMainThread);
    EXPECT_EQ(listener.counts["clicked ti"], kThreads / 2 * kClicksPerThread);
    EXPECT_EQ(listener.counts["clicked tr"], kThreads / 2 * kClicksPerThread);
    // Every ad the presenter showed was reported shown, and closed, once.
    int shown = static_cast<int>(presenter.shownCount());
    EXPECT_GE(shown, 800);
    EXPECT_EQ(listener.total("showed "), shown);
    EXPECT_EQ(listener.total("finished "), shown);
    EXPECT_EQ(listener.counts["rewarded tr"] + listener.counts["rewarded ar"],
              listener.counts["finished tr"] + listener.counts["finished ar"]);
    EXPECT_EQ(listener.total("error "), 0);
    EXPECT_GT(readinessQuestions, 5000);
    log->addSink(capture);
}

}  // namespace
}  // namespace adstest
