// The start-up ad sequences and the two close operations.
#include <gtest/gtest.h>

#include "RemoteFixture.h"
#include "sdk/advertisement/AdvertManager.h"

namespace remotetest {
namespace {

// The start settings used by the tests here; what varies between them is the placement document
// passed next to it.
const std::string kStartupGb = R"({"appname":"Shipped","appdesc":"d","channel":"alpha","debug":false})";

// The three start-up positions; the banner's launch limit is filled in.
std::string startupDoc(int bannerLaunchTime) {
    // The raw string is closed before the number and reopened after it, so an argument of 5 yields
    // "launchTime":5,"show":true in the banner entry. The splash and the interstitial keep a limit
    // of 0, so changing the argument affects the banner alone.
    return R"({"vendorList":[{"name":"Unity","appid":"game1"}],"placeList":[
  {"name":"splash_position","type":"Interstitial","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_splash","loadSecond":36000000000,"showTimes":1}]},
  {"name":"setupbanner_position","type":"Banner","playModel":"Priority","launchTime":)" +
           std::to_string(bannerLaunchTime) + R"(,"show":true,
   "adList":[{"source":"Unity","adid":"unit_banner"}]},
  {"name":"setupinterstitial_position","type":"Interstitial","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_setup_it","loadSecond":36000000000,"showTimes":1}]}]})";
}
// A document with a vendor and one placement, whose name is none of the three start-up positions.
// Looking up a start-up position therefore fails because of its name, not because the document is
// empty.
const std::string kNoStartupPositions = R"({"vendorList":[{"name":"Unity","appid":"game1"}],"placeList":[
  {"name":"levelend_it","type":"Interstitial","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_it","loadSecond":36000000000,"showTimes":1}]}]})";

// Does nothing with the events. Its use is its address, which the test compares with the listener
// the placement holds.
class NullListener : public AdvertListener {
public:
    void onAdLoaded(int, const std::string&) override {}
    void onAdShowed(int, const std::string&) override {}
    void onAdClicked(int, const std::string&) override {}
    void onAdRewarded(int, const std::string&) override {}
    void onAdError(int, const std::string&, const std::string&) override {}
    void onAdFinished(int, const std::string&) override {}
};

using Sequence = engine::Task (AdvertManager::*)(AdvertPlacement::HostObject, AdvertWeakRef<AdvertListener>);

// One row of the table below. The rows are filled by position, so a new field, or a change of
// order here, means changing each row as well.
struct StartupCase {
    const char* name;
    Sequence sequence;
    const char* position;
    bool configured;      // the document names the position
    int bannerLaunchTime; // above the run count (1) refuses the banner
    // Expected: "AdvertManager" and "AdvertPlacement adver" lines, and whether
    // the placement's controllers were asked to load and show.
    std::vector<std::string> managerLines;
    std::vector<std::string> placementLines;
    // Also decides which listener is expected on the placement: the test's own when true, null
    // when false.
    bool loadsAndShows;
    // Frames from the start of the sequence to its recorded end. 0 means that it ended within the
    // step that start() runs at once.
    int framesToEnd;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name with a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupSequence : public RemoteTest, public ::testing::WithParamInterface<StartupCase> {};

// Starts the SDK with the row's document, starts the sequence through its member pointer, checks
// the placement after the first step, then runs the remaining frames and compares the frame count
// and the log.
TEST_P(StartupSequence, RunsAsConfigured) {
    const StartupCase& c = GetParam();
    startSdk(std::nullopt, std::nullopt, kStartupGb, c.configured ? startupDoc(c.bannerLaunchTime) : kNoStartupPositions);
    AdvertManager* manager = AdvertManager::Instance();
    NullListener listener;
    engine::GameObject& host = m_world->createObject("host");
    engine::Scheduler& scheduler = m_world->sequences();
    const int64_t startFrame = scheduler.frame();
    // -1 stands for "not ended". With a start frame of 10, an end that was never recorded gives
    // -11 in the comparison below, which matches no row.
    int64_t endFrame = -1;

    // The sequence is handed pointers to the locals listener and endFrame, so it has to finish
    // before this function returns; the run() call below sees to that.
    scheduler.start(endFrameOf((manager->*c.sequence)(AdvertPlacement::HostObject(&host), &listener), &scheduler,
                               &endFrame));

    // The first step ran when the sequence started.
    AdvertPlacement* placement = manager->getPlacement(std::string(c.position));
    // An unconfigured position must give a null placement, and the checks inside the next block
    // then do not apply.
    EXPECT_EQ(placement != nullptr, c.configured);
    if (placement) {
        // Fatal on purpose, because the next line indexes the first controller.
        ASSERT_FALSE(placement->controllers().empty());
        // Read before any further frame runs, so this shows that the request is made in the first
        // step and not later.
        EXPECT_EQ(placement->controllers()[0]->ifLoadAndShow(), c.loadsAndShows);
        // A refused banner has a placement but must not have taken the listener.
        EXPECT_EQ(placement->listener(), c.loadsAndShows ? &listener : nullptr);
    }
    run(engine::Task());  // frames until the sequence has ended
    EXPECT_EQ(endFrame - startFrame, c.framesToEnd);
    EXPECT_EQ(linesOf("AdvertManager"), c.managerLines);
    std::vector<std::string> placementLines = linesOf("AdvertPlacement adver");
    EXPECT_EQ(placementLines, c.placementLines);
}

// Each sequence has a row with its position and one without it, and the banner has a third: a
// limit of 5 against a run count of 1 is refused with a log line, yet the sequence still takes its
// one frame. The lambda at the end turns the names into test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupSequence,
    ::testing::Values(
        StartupCase{"Splash", &AdvertManager::LoadAndShowSplash, "splash_position", true, 0, {}, {}, true, 1},
        StartupCase{"SplashMissing",
                    &AdvertManager::LoadAndShowSplash,
                    "splash_position",
                    false,
                    0,
                    {"LoadAndShowSplash can not find placement"},
                    {},
                    false,
                    0},
        StartupCase{"Banner", &AdvertManager::LoadSetupBanner, "setupbanner_position", true, 0, {}, {}, true, 1},
        StartupCase{"BannerMissing",
                    &AdvertManager::LoadSetupBanner,
                    "setupbanner_position",
                    false,
                    0,
                    {"LoadBanner can not find placement"},
                    {},
                    false,
                    0},
        StartupCase{"BannerBeforeItsLaunchTime",
                    &AdvertManager::LoadSetupBanner,
                    "setupbanner_position",
                    true,
                    5,
                    {},
                    {"AdvertPlacement loadAndShow with invalid launch time, validtime 5 launchtimes 1"},
                    false,
                    1},
        StartupCase{"Interstitial", &AdvertManager::LoadSetupInterstitial, "setupinterstitial_position", true, 0, {},
                    {}, true, 1},
        StartupCase{"InterstitialMissing",
                    &AdvertManager::LoadSetupInterstitial,
                    "setupinterstitial_position",
                    false,
                    0,
                    {"LoadSetupInterstitial can not find placement"},
                    {},
                    false,
                    0}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// Calling a sequence function only creates the task. The first controller is not asked to load
// until run() steps it, so a caller who drops the task shows no ad.
TEST_F(RemoteTest, SequenceDoesNothingUntilStarted) {
    startSdk(std::nullopt, std::nullopt, kStartupGb, startupDoc(0));
    // Null is enough for the host and the listener here, as the test looks only at the
    // controller's request flag.
    engine::Task task = AdvertManager::Instance()->LoadAndShowSplash(nullptr, nullptr);
    AdvertPlacement* placement = AdvertManager::Instance()->getPlacement(std::string("splash_position"));
    ASSERT_NE(placement, nullptr);
    EXPECT_FALSE(placement->controllers()[0]->ifLoadAndShow());
    run(std::move(task));
    EXPECT_TRUE(placement->controllers()[0]->ifLoadAndShow());
}

// Nothing was loaded or shown beforehand: with the position configured, closing still returns true
// and logs nothing.
TEST_F(RemoteTest, CloseOperations) {
    startSdk(std::nullopt, std::nullopt, kStartupGb, startupDoc(0));
    EXPECT_TRUE(AdvertManager::Instance()->closeSplash());
    EXPECT_TRUE(AdvertManager::Instance()->CloseSetupBanner());
    EXPECT_TRUE(linesOf("AdvertManager").empty());
}

// Without its position each operation returns false and logs one line. The banner's text is the
// same as in the BannerMissing row, so a change of wording touches both tests.
TEST_F(RemoteTest, CloseOperationsWithoutTheirPositions) {
    startSdk(std::nullopt, std::nullopt, kStartupGb, kNoStartupPositions);
    EXPECT_FALSE(AdvertManager::Instance()->closeSplash());
    EXPECT_FALSE(AdvertManager::Instance()->CloseSetupBanner());
    EXPECT_EQ(linesOf("AdvertManager"),
              (std::vector<std::string>{"closesplash can not find placement", "LoadBanner can not find placement"}));
}

}  // namespace
}  // namespace remotetest
