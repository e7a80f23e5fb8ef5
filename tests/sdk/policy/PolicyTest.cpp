// The end-of-level policy: lowest level, the level-end countdown kept in the
// preferences, the cooling time kept in memory; the parameter readers and
// the callback parameters.
#include "PolicyFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "FakeController.h"
#include "sdk/VEMUUtil.h"

using platform::LogChannel;

namespace policytest {
namespace {

// No vendors and no ad units are listed, so the placement depends on the fake controller that
// start() appends, and its counters tell what the policy did.
const std::string kAdConfig =
    R"({"vendorList":[],"placeList":[{"name":"levelend_it","type":"Interstitial","playModel":"Priority",)"
    R"("launchTime":0,"show":true}]})";
// The preference that holds the countdown has the same text as the configuration member that holds
// the interval. The first changes with level ends, the second is the value it is set back to after
// a show.
const std::string kCountdown = "advertparam_levelend_it_levelinterval";

class LevelPolicyTest : public PolicyTest {
protected:
    // Starts the SDK with these extra global configuration members (JSON
    // text without braces, e.g. R"("advertparam_levelend_it_lowerlevel":"2")")
    // and one fake controller in "levelend_it".
    void start(const std::string& members) {
        // The object stays open here; the extra members follow after a comma and the closing brace
        // is added when the file is written.
        std::string doc = R"({"appname":"Policy","channel":"test")";
        if (!members.empty()) doc += "," + members;
        writeStreaming("gbcfg.json", doc + "}");
        writeStreaming("adcfg.json", kAdConfig);
        // A failed ASSERT leaves only start(), which has to return void for it, and not the test
        // that called it.
        ASSERT_TRUE(VEMUManager::init());
        AdvertPlacement* placement = VEMUManager::m_adManager->getPlacement(std::string("levelend_it"));
        ASSERT_NE(placement, nullptr);
        auto owned = std::make_unique<FakeController>();
        // Taken before the move, as the placement owns the controller from then on. Each start()
        // sets the pointer anew, so after a restart it refers to the controller of the new run.
        fake = owned.get();
        placement->appendController(std::move(owned));
    }
    // A process ends and a new one starts over the same preferences and files.
    void restart() {
        // Process state goes first, then the log, so a line of the earlier run cannot satisfy a
        // later hasLine. The start that follows uses the same members again.
        resetProcess();
        capture->clear();
        start(m_members);
    }
    // Remembers the members for restart(). A test that never restarts may call start() directly.
    void startWith(const std::string& members) {
        m_members = members;
        start(members);
    }

    // One level played to a win, as the game reports it; true when the
    // policy started the interstitial (the win then reports "iner_trigger").
    bool winLevel(int level) {
        // Events pile up over a test, so the result is the difference in triggers around
        // levelSuccess; whatever levelStart reports is not counted.
        const std::string n = std::to_string(level);
        VEMUManager::levelStart(nullptr, n, level, std::string("0"));
        const int before = triggers();
        VEMUManager::levelSuccess(nullptr, n, level, std::nullopt, std::string("0"), true);
        return triggers() > before;
    }
    int triggers() const {
        int n = 0;
        for (const auto& name : eventNames()) n += name == "iner_trigger";
        return n;
    }
    // Reads -1 as long as no countdown has been stored, which is where the sequences in the tests
    // below begin.
    int countdown() const { return VEMUUtil::getPreferenceInt(kCountdown); }

    FakeController* fake = nullptr;

private:
    std::string m_members;
};

TEST_F(LevelPolicyTest, LowestLevelTwoIntervalThreeShowsEveryThirdEligibleLevel) {
    startWith(R"("advertparam_levelend_it_lowerlevel":"2","advertparam_levelend_it_levelinterval":3)");
    std::vector<int> shown, countdowns;
    for (int level = 1; level <= 12; ++level) {
        if (winLevel(level)) shown.push_back(level);
        countdowns.push_back(countdown());
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 5, 8, 11}));
    // Level 1 is below the lowest level and leaves -1. Level 2 is the first chance: the ad shows
    // and the countdown becomes 3. Levels 3 and 4 lower it to 2 and 1, and level 5 uses it up,
    // shows and sets 3 again.
    EXPECT_EQ(countdowns, (std::vector<int>{-1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2}));

    int triggers = 0, arrivals = 0;
    for (const auto& name : eventNames()) {
        triggers += name == "iner_trigger";
        arrivals += name == "iner_arrive";
    }
    // Every win reports an arrival, including those below the lowest level or skipped by the
    // interval; only the 4 that showed report a trigger.
    EXPECT_EQ(arrivals, 12);
    EXPECT_EQ(triggers, 4);
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver showOrLoadAdvertmentByParam advert param lowerlevel 2 "
                        "levelinterval 3 level 5 placement levelend_it"));
}

TEST_F(LevelPolicyTest, WithoutParametersEveryLevelEndIsAChance) {
    startWith("");
    // With no ad ready, each win lowers the countdown by one from -1 and nothing sets it back,
    // hence -2, -3, -4.
    fake->ready = false;
    std::vector<int> countdowns;
    for (int level = 1; level <= 3; ++level) {
        EXPECT_FALSE(winLevel(level));
        countdowns.push_back(countdown());
    }
    EXPECT_EQ(countdowns, (std::vector<int>{-2, -3, -4}));
    // Each chance that met an ad not ready asked for a load (and levelStart preloaded).
    EXPECT_EQ(fake->loads, 6);

    fake->ready = true;
    EXPECT_TRUE(winLevel(4));
    // Without an interval a show stores 0, so the next level end is a chance at once, as level 5
    // confirms.
    EXPECT_EQ(countdown(), 0);
    EXPECT_TRUE(winLevel(5));
    EXPECT_EQ(countdown(), 0);
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver ifAdvertShowCooled not set return true levelend_it"));
}

TEST_F(LevelPolicyTest, ShowThatDoesNotStartKeepsTheLevelEndAChance) {
    startWith(R"("advertparam_levelend_it_levelinterval":3)");
    // The ad is ready but show() answers false. The attempt counts in shows, yet it reports no
    // trigger and does not set the countdown to 3: it goes from -1 to -2, so level 2 is a chance
    // again.
    fake->showStarts = false;
    EXPECT_FALSE(winLevel(1));
    EXPECT_EQ(fake->shows, 1);
    EXPECT_EQ(countdown(), -2);
    fake->showStarts = true;
    EXPECT_TRUE(winLevel(2));
    EXPECT_EQ(countdown(), 3);
}

TEST_F(LevelPolicyTest, CoolingTimeNeedsStrictlyMoreWholeSeconds) {
    startWith(R"("advertparam_levelend_it_levelinterval":1,"advertparam_levelend_it_levelcoolingtime":"60")");
    EXPECT_TRUE(winLevel(1));  // second 0: the first check lets it through
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver ifAdvertShowCooled first check return true levelend_it"));
    EXPECT_EQ(countdown(), 1);

    // Only whole seconds count: 60.9 reads as 60, which is not more than 60, so the win is
    // refused.
    clock->advance(60.9);
    capture->clear();
    EXPECT_FALSE(winLevel(2));
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver ifAdvertShowCooled elapse 60 seconds coolingtime 60"));
    EXPECT_EQ(countdown(), 1);  // refused by cooling: the next level end is a chance again

    // The total is now 61 seconds, and 61 > 60 lets the ad through.
    clock->advance(0.1);
    EXPECT_TRUE(winLevel(3));
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver ifAdvertShowCooled elapse 61 seconds coolingtime 60"));
    // Two shows for three wins: a refusal by cooling never reaches the controller.
    EXPECT_EQ(fake->shows, 2);
}

TEST_F(LevelPolicyTest, LevelBelowTheLowestLeavesTheCountdownAlone) {
    startWith(R"("advertparam_levelend_it_lowerlevel":5,"advertparam_levelend_it_levelinterval":2)");
    // A stored value that the policy would not produce itself with interval 2, so both a count
    // down and a reset would be visible.
    prefs->setInt(kCountdown, 7);
    for (int level = 1; level <= 4; ++level) EXPECT_FALSE(winLevel(level));
    EXPECT_EQ(countdown(), 7);
    EXPECT_EQ(fake->shows, 0);
    for (const auto& t : texts()) EXPECT_EQ(t.find("interval is"), std::string::npos) << t;
}

TEST_F(LevelPolicyTest, CountdownSurvivesARestartCoolingDoesNot) {
    startWith(R"("advertparam_levelend_it_levelinterval":2,"advertparam_levelend_it_levelcoolingtime":600)");
    EXPECT_TRUE(winLevel(1));
    EXPECT_EQ(countdown(), 2);

    // The countdown of 2 is read back from the preferences, so the first win lowers it to 1 and
    // the second is a chance. Had the time of the last show survived too, the 600 seconds of
    // cooling would refuse that second win.
    restart();
    EXPECT_FALSE(winLevel(1));  // the stored countdown skips one level end
    EXPECT_EQ(countdown(), 1);
    EXPECT_TRUE(winLevel(2));   // seconds after the last show, yet a new run checks afresh
    EXPECT_TRUE(hasLine("VEMUMSG VEMUManager adver ifAdvertShowCooled first check return true levelend_it"));
}

TEST_F(LevelPolicyTest, LossNeverConsultsThePolicy) {
    startWith("");
    VEMUManager::levelStart(nullptr, "3", 3, std::string("0"));
    // The fake is ready and no parameter holds an ad back, so a win here would show one. After a
    // loss the countdown is still the -1 of a preference never stored.
    VEMUManager::levelFailure(nullptr, std::string("3"), 3, std::nullopt, std::string("0"), false);
    EXPECT_EQ(fake->shows, 0);
    EXPECT_EQ(countdown(), -1);
}

// Every level end writes one "adpolicy" line with the decision and its
// figures; the run below meets each reason once.
TEST_F(LevelPolicyTest, EveryLevelEndExplainsItsDecisionInTheEventsFile) {
    startWith(R"("advertparam_levelend_it_lowerlevel":2,"advertparam_levelend_it_levelinterval":2,)"
              R"("advertparam_levelend_it_levelcoolingtime":30)");
    struct Step {
        double secondsBefore;  // virtual time passed before the level
        bool win;
        bool ready;
        const char* reason;
        bool shown;
        int countdownBefore, countdownAfter;
        int secondsSinceShow;  // -1: none in this run
    };
    // The first show comes at virtual second 2, and the later steps lie 10, 20, 25 and 31 seconds
    // after it. With a cooling time of 30, second 25 is refused and 31 passes. The countdown goes
    // from 2 to 1 at the interval step, stays at 1 while cooling refuses, so the next win is still
    // a chance, and returns to 2 with the show.
    const Step steps[] = {
        {0, true, true, "lowest_level", false, -1, -1, -1},
        {1, true, false, "not_ready", false, -1, -2, -1},
        {1, true, true, "shown", true, -2, 2, -1},
        {10, false, true, "loss", false, 2, 2, 10},
        {10, true, true, "interval", false, 2, 1, 20},
        {5, true, true, "cooling", false, 1, 1, 25},
        {6, true, true, "shown", true, 1, 2, 31},
    };
    int level = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reason);
        clock->advance(step.secondsBefore);
        fake->ready = step.ready;
        const std::string n = std::to_string(level);
        VEMUManager::levelStart(nullptr, n, level, std::string("0"));
        if (step.win) VEMUManager::levelSuccess(nullptr, n, level, std::nullopt, std::string("0"), true);
        else VEMUManager::levelFailure(nullptr, n, level, std::nullopt, std::string("0"), false);
        const auto lines = recorded->ofKind("adpolicy");
        // Stops the test here when there is no line, as back() on an empty list is undefined.
        ASSERT_FALSE(lines.empty());
        const auto& e = lines.back();
        EXPECT_EQ(e["level"], level);
        EXPECT_EQ(e["reason"], step.reason);
        EXPECT_EQ(e["shown"], step.shown);
        EXPECT_EQ(e["countdownBefore"], step.countdownBefore);
        EXPECT_EQ(e["countdownAfter"], step.countdownAfter);
        // The figure in the line must also match the preference really stored.
        EXPECT_EQ(e["countdownAfter"], countdown());
        // No show in this run is written as null, not as -1. The first "shown" step expects null
        // too, because the line gives the time since the show before it.
        if (step.secondsSinceShow < 0) EXPECT_TRUE(e["secondsSinceShow"].is_null());
        else EXPECT_EQ(e["secondsSinceShow"], step.secondsSinceShow);
        // The three settings stand in each line, even when the decision never got as far as using
        // them, as with a loss.
        EXPECT_EQ(e["coolingTime"], 30);
        EXPECT_EQ(e["lowestLevel"], 2);
        EXPECT_EQ(e["interval"], 2);
        // A lost level is played again, so the steps run through levels 1, 2, 3, 4, 4, 5 and 6.
        if (step.win) ++level;
    }
    // Exactly one line per level end; the checks on the last line alone would miss an extra one.
    EXPECT_EQ(recorded->ofKind("adpolicy").size(), std::size(steps));
}

TEST_F(LevelPolicyTest, LevelStartPreloadsOnlyWhenNotReady) {
    startWith("");
    fake->ready = false;
    VEMUManager::levelStart(nullptr, "1", 1, std::string("0"));
    EXPECT_EQ(fake->loads, 1);
    fake->ready = true;
    VEMUManager::levelStart(nullptr, "1", 1, std::string("0"));
    EXPECT_EQ(fake->loads, 1);
}

TEST_F(LevelPolicyTest, ParametersAreReadOnceFromTheDocumentOfFirstUse) {
    startWith(R"("advertparam_levelend_it_lowerlevel":4,"advertparam_other":"x","advertparamz":1,"notparam":2)");
    EXPECT_EQ(VEMUManager::getAdvertParamLowestLevel("levelend_it"), 4);
    ASSERT_TRUE(VEMUManager::m_advertParam.has_value());
    // The three members beginning with "advertparam" are taken, "advertparamz" included, so no
    // underscore is needed after the prefix; "notparam" is left out.
    EXPECT_EQ(VEMUManager::m_advertParam->size(), 3u);
    EXPECT_EQ(VEMUManager::m_advertParam->count("notparam"), 0u);

    ASSERT_TRUE(VEMUManager::readGbConfig(std::string(R"({"advertparam_levelend_it_lowerlevel":9})")));
    // The parameters were kept at the first read above, so the 9 of the newer document has no
    // effect in this process.
    EXPECT_EQ(VEMUManager::getAdvertParamLowestLevel("levelend_it"), 4);
}

TEST_F(PolicyTest, NoConfigurationAtFirstUseMeansZeroForTheProcess) {
    ASSERT_TRUE(VEMUManager::init());
    // This first read finds no parameters and that result is kept as well, so the interval of 3
    // read afterwards stays unseen.
    EXPECT_EQ(VEMUManager::getAdvertParamLevelInterval("levelend_it"), 0);
    ASSERT_TRUE(VEMUManager::readGbConfig(std::string(R"({"advertparam_levelend_it_levelinterval":3})")));
    EXPECT_EQ(VEMUManager::getAdvertParamLevelInterval("levelend_it"), 0);
}

TEST_F(LevelPolicyTest, ValueThatIsNotADecimalIntegerReadsZeroWithOneWarning) {
    struct Case {
        const char* value;  // JSON value
        int expected;
        bool warns;
    };
    // Accepted are digits with at most one leading sign, as a JSON integer or as a string, within
    // int range. A leading space, an empty string, a fraction, a double sign, a boolean and a null
    // read as 0 with a warning.
    const Case cases[] = {{R"("12")", 12, false}, {"12", 12, false}, {R"("-3")", -3, false},
                          {R"("+4")", 4, false},  {R"("abc")", 0, true}, {"2.5", 0, true},
                          {R"(" 7")", 0, true},   {R"("")", 0, true},   {R"("99999999999")", 0, true},
                          {R"("+-1")", 0, true},  {"true", 0, true},    {"null", 0, true}};
    for (const Case& c : cases) {
        // Parameters are read once per process, so each value needs a fresh one. The log is
        // cleared before start(), so a warning during the start-up counts too.
        resetProcess();
        capture->clear();
        start(std::string(R"("advertparam_levelend_it_lowerlevel":)") + c.value);
        EXPECT_EQ(VEMUManager::getAdvertParamLowestLevel("levelend_it"), c.expected) << c.value;
        EXPECT_EQ(texts(LogChannel::Warning).size(), c.warns ? 1u : 0u) << c.value;
    }
}

TEST_F(PolicyTest, PlacementTheAdConfigurationLacksCountsAsNotReady) {
    ASSERT_TRUE(VEMUManager::init());
    capture->clear();
    // No ad configuration exists here. The policy treats the level end as a chance with no ad
    // ready: it asks for a load, answers false and lowers the countdown from -1 to -2.
    EXPECT_FALSE(VEMUManager::showOrLoadAdvertmentByParam("levelend_it", nullptr, 3));
    int missing = 0;
    for (const auto& t : texts()) missing += t == "VEMUMSG VEMUManager adver can not find placement name levelend_it";
    EXPECT_EQ(missing, 2);  // once from the check, once from the load
    EXPECT_EQ(eventNames(), std::vector<std::string>{"ADSHOW_levelend_it_load"});
    EXPECT_EQ(VEMUUtil::getPreferenceInt(kCountdown), -2);
    EXPECT_FALSE(VEMUManager::showAdvertment("levelend_it", nullptr));
    EXPECT_FALSE(VEMUManager::loadAdvertmentIfNot("levelend_it", nullptr));
}

TEST_F(PolicyTest, CallbackParameters) {
    std::string placement;
    EXPECT_EQ(VEMUManager::parseAdvertParam("levelend_it|3", placement), 3);
    EXPECT_EQ(placement, "levelend_it");
    EXPECT_EQ(VEMUManager::getPlacementByCallbackParam(std::string("levelend_it|3")), "levelend_it");
    // The number is the part between the first and the second bar; what follows is ignored, and a
    // negative number is valid.
    EXPECT_EQ(VEMUManager::parseAdvertParam("levelend_it|-2|extra", placement), -2);
    EXPECT_TRUE(texts(LogChannel::Warning).empty());

    struct Bad {
        const char* param;
        const char* placement;
    };
    // Without a readable number the answer is -1 with one warning, but the placement is still
    // filled in with the text before the bar, even when that is empty.
    for (const Bad& b : {Bad{"levelend_it", "levelend_it"}, Bad{"levelend_it|x3", "levelend_it"},
                         Bad{"levelend_it|", "levelend_it"}, Bad{"|3.5", ""}}) {
        capture->clear();
        // Set to a text no case expects, so a call that left the placement untouched would fail.
        placement = "unset";
        EXPECT_EQ(VEMUManager::parseAdvertParam(b.param, placement), -1) << b.param;
        EXPECT_EQ(placement, b.placement) << b.param;
        EXPECT_EQ(texts(LogChannel::Warning).size(), 1u) << b.param;
    }

    // No parameter gives no placement; a text without a bar is the placement as a whole, and
    // otherwise the first bar ends it.
    EXPECT_FALSE(VEMUManager::getPlacementByCallbackParam(std::nullopt).has_value());
    EXPECT_EQ(VEMUManager::getPlacementByCallbackParam(std::string("no_bar")), "no_bar");
    EXPECT_EQ(VEMUManager::getPlacementByCallbackParam(std::string("a|b|c")), "a");
}

}  // namespace
}  // namespace policytest
