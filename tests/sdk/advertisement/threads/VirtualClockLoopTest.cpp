// A game loop on a manual clock that moves 1/60 s per frame (the guide's own
// set-up) and never waits for the networks: a rewarded ad's reward reaches it
// in every run, on the same frame every time, for each network (TopOn and
// Admob call back from threads of their own; this suite also runs under TSan).
#include <gtest/gtest.h>

#include <map>

#include "engine/World.h"
#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

class GameListener : public AdvertListener {
public:
    int frame = 0;
    bool loaded = false, finished = false;
    int rewardedAt = -1;
    void onAdLoaded(int, const std::string&) override { loaded = true; }
    void onAdShowed(int, const std::string&) override {}
    void onAdClicked(int, const std::string&) override {}
    void onAdRewarded(int, const std::string&) override { rewardedAt = frame; }
    void onAdError(int, const std::string&, const std::string&) override { finished = true; }
    void onAdFinished(int, const std::string&) override { finished = true; }
};

class VirtualClockLoopTest : public AdsTest {};

TEST_F(VirtualClockLoopTest, TheRewardArrivesInEveryRunOnTheSameFrame) {
    for (const auto& info : platform::ads::adNetworkTable()) {
        const std::string network = info.name;
        SCOPED_TRACE(network);
        std::map<int, int> framesOfReward;  // frame -> runs
        for (int run = 0; run < 20; ++run) {
            AdvertManager::destroyInstance();
            engine::MainThreadQueue::global().drain();
            AdvertNetworks::resetForTests(false);  // real (virtual) time, no step mode
            AdvertManager* manager =
                makeManager(document(kAllVendors, "[" + place("reward_video", "RewardVideo", unit(info.sourceKey, "rv")) + "]"));
            AdvertPlacement& p = *manager->getPlacement(std::string("reward_video"));
            engine::World world;
            world.setVirtualClock(clock);
            GameListener game;
            p.load(nullptr, &game);
            bool asked = false;
            for (game.frame = 1; game.frame <= 600 && !game.finished; ++game.frame) {
                world.frame(1.0f / 60.0f);
                // The game's own update: show once the ad is there (Unity
                // readies a placement once asked about it).
                if (!asked && p.isLoaded()) asked = p.show(nullptr, &game);
            }
            EXPECT_TRUE(asked);
            EXPECT_GE(game.rewardedAt, 0) << "run " << run;
            ++framesOfReward[game.rewardedAt];
        }
        EXPECT_EQ(framesOfReward.size(), 1u) << "the reward came on different frames: "
                                             << ::testing::PrintToString(framesOfReward);
    }
}

}  // namespace
}  // namespace adstest
