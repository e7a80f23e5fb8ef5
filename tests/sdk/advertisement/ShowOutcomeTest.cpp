/*
 * Makes shows fail in six ways on every network of the table, for interstitials and reward videos,
 * and checks that the caller hears one outcome and the placement can show again. Each case
 * rebuilds the manager and the networks, sets up its failure, shows, and lets queued events reach
 * the listener with settle(). The same placement is then shown once more with a new listener, so a
 * late event of the first show would turn up in the old listener's list. Ads are closed by hand
 * through the headless presenter, and the watchdog runs out on the fixture's clock.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/sdk/advertisement/AdsDocuments.h"
#include "tests/sdk/advertisement/AdsFixture.h"

namespace adstest {
namespace {

// Every show asked of a placement ends in exactly one onAdError or
// onAdFinished for the caller, on every network and format, however it goes
// wrong; and the next show after it happens.
class ShowOutcomeTest : public AdsTest {
protected:
    // Works on a copy of the hub's settings and hands the whole copy back, so the other networks'
    // entries stay as they were.
    void configure(const std::function<void(platform::ads::AdNetworkSettings&)>& change, const std::string& network) {
        auto settings = hub().settings();
        change(settings.of(network));
        hub().configure(settings);
    }
    platform::ads::HeadlessAdPresenter& presenter() { return *hub().headlessPresenter(); }
    // rfind with position 0 matches only at the start of a call, so entries such as loaded and
    // showed are left out.
    static std::vector<std::string> outcomes(const RecordingListener& l) {
        std::vector<std::string> out;
        for (const auto& c : l.calls)
            if (c.rfind("error", 0) == 0 || c.rfind("finished", 0) == 0) out.push_back(c);
        return out;
    }
    // Loads the placement and lets the network answer (Unity readies a
    // placement once asked about it).
    void loadAndSettle(AdvertPlacement& p) {
        p.load(nullptr);
        p.isLoaded();
        settle();
    }
};

// Records the error texts too.
class TextListener : public RecordingListener {
public:
    std::vector<std::string> errors;
    void onAdError(int t, const std::string& p, const std::string& error) override {
        RecordingListener::onAdError(t, p, error);
        errors.push_back(error);
    }
};

enum class Failure { LoadFailure, NoFill, ShowFailure, Watchdog, Guard, NotLoaded };

TEST_F(ShowOutcomeTest, EveryFailedShowIsHeardOnceAndTheNextShowHappens) {
    struct Case {
        const char* name;
        Failure failure;
        const char* finished;                       // "error" or "finished"
        std::map<std::string, std::string> text;    // per network: a piece of the error text ("" any)
    };
    const Case cases[] = {
        {"load failure", Failure::LoadFailure, "error", {{"", "Network error"}}},
        {"no fill", Failure::NoFill, "error", {{"", "No fill"}}},
        {"show failure", Failure::ShowFailure, "error",
         {{"TopOn/Interstitial", "TopOn interstitial u-TopOn failed to show"},
          {"TopOn/RewardVideo", "Ad failed to show"},
          {"Admob", "Ad failed to show"},
          {"Unity", "AdvertUnityInterstitial Failed"}}},
        {"watchdog", Failure::Watchdog, "finished", {}},
        {"guard", Failure::Guard, "error", {{"", "is on screen"}}},
        {"not loaded", Failure::NotLoaded, "error", {{"", "isLoaded false"}}},
    };
    for (const auto& info : platform::ads::adNetworkTable()) {
        const std::string network = info.name;
        for (const std::string type : {"Interstitial", "RewardVideo"}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(network + " " + type + " " + c.name);
                AdvertManager::destroyInstance();
                AdvertNetworks::resetForTests(true);
                // The 5 is the limit the watchdog case runs past when it advances the clock by 6.
                AdvertManager::setSafetyTimes(5, AdvertManager::kDefaultRequestSilenceSeconds);
                configure(
                    [&](auto& s) {
                        if (c.failure == Failure::LoadFailure) s.loadFailureRate = 1;
                        if (c.failure == Failure::NoFill) s.fillRate = 0;
                        if (c.failure == Failure::ShowFailure) s.showFailureRate = 1;
                    },
                    network);
                // The placement has a single unit, so no second network can fill in for the
                // failing one.
                AdvertManager* manager =
                    makeManager(document(kAllVendors, "[" + place("levelend_it", type, unit(info.sourceKey, "u-" + network)) + "]"));
                AdvertPlacement& p = *manager->getPlacement(std::string("levelend_it"));
                TextListener game;
                if (c.failure != Failure::NotLoaded) loadAndSettle(p);

                RecordingListener first;  // the guard case: the show already on screen
                switch (c.failure) {
                    // Nothing is ready in these three cases, so show() refuses at once; a show
                    // failure comes after an ad has loaded, so there show() returns true and the
                    // error follows.
                    case Failure::LoadFailure:
                    case Failure::NoFill:
                    case Failure::NotLoaded: EXPECT_FALSE(p.show(nullptr, &game)); break;
                    case Failure::ShowFailure: EXPECT_TRUE(p.show(nullptr, &game)); break;
                    case Failure::Watchdog:
                        // Step mode: the headless presenter never closes the ad.
                        ASSERT_TRUE(p.show(nullptr, &game));
                        settle();
                        clock->advance(6);
                        break;
                    // The first show takes the screen with its own listener, so whatever reaches
                    // game can only come from the refused second show.
                    case Failure::Guard:
                        ASSERT_TRUE(p.show(nullptr, &first));
                        settle();
                        EXPECT_FALSE(p.show(nullptr, &game));
                        break;
                }
                // The watchdog case is exempt because it has already settled and moved the clock
                // after show().
                EXPECT_TRUE(game.calls.empty() || c.failure == Failure::Watchdog)
                    << "a refusal is heard from the queue, never inside show()";
                settle();
                ASSERT_EQ(outcomes(game).size(), 1u) << ::testing::PrintToString(game.calls);
                // The number is the ad type, 3 for Interstitial and 5 for RewardVideo, so a failed
                // interstitial reads "error 3 levelend_it".
                EXPECT_EQ(outcomes(game)[0], std::string(c.finished) + " " + (type == "Interstitial" ? "3" : "5") +
                                                 " levelend_it");
                // Only the first key that fits is checked: for TopOn RewardVideo the loop passes
                // over Admob and TopOn/Interstitial and stops at TopOn/RewardVideo.
                for (const auto& [key, piece] : c.text) {
                    if (!key.empty() && key != network && key != network + "/" + type) continue;
                    ASSERT_EQ(game.errors.size(), 1u);
                    EXPECT_NE(game.errors[0].find(piece), std::string::npos) << game.errors[0];
                    break;
                }
                if (c.failure == Failure::Guard) {
                    presenter().finishAll();
                    settle();
                    EXPECT_EQ(outcomes(first).size(), 1u) << "the ad on screen still ends once";
                }

                // The network recovers; the next level end shows, and the
                // late close of an ad the watchdog ended is no second finish.
                configure([](auto& s) { s = platform::ads::AdNetworkSettings{.stepMode = true}; }, network);
                presenter().finishAll();
                settle();
                EXPECT_EQ(outcomes(game).size(), 1u);
                // An ad still on screen would make the guard refuse the next show.
                EXPECT_EQ(p.fullScreenOnScreen(), nullptr);
                loadAndSettle(p);
                TextListener next;
                ASSERT_TRUE(p.show(nullptr, &next));
                settle();
                presenter().finishAll();
                settle();
                EXPECT_EQ(outcomes(next), std::vector<std::string>{std::string("finished ") +
                                                                   (type == "Interstitial" ? "3" : "5") + " levelend_it"});
                EXPECT_EQ(outcomes(game).size(), 1u);
            }
        }
    }
}

}  // namespace
}  // namespace adstest
