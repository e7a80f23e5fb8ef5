/*
 * Checks the text that each reporting call hands to the native side. A call ends in one native
 * reportEvent whose last argument is "reporter,unity" followed by "|key,value" for each parameter
 * in order. The tests make the call, then compare the recorded native call and the last log line
 * with the same event name and text. The specific reports for level, pay, buy, use and bonus go
 * down this same path with fixed keys.
 */
#include "SdkFixture.h"

#include <functional>

#include "sdk/VEMUReport.h"

using namespace sdktest;

namespace {

class VEMUReportTest : public SdkTest {
protected:
    // The one native call made, as "<method>: arg, arg, ...".
    void expectOneReport(const std::string& eventName, const std::string& text, const std::string& label) {
        // Guards the access to the first call. It leaves only this helper, so the calling test
        // carries on after a failure.
        ASSERT_EQ(native->calls.size(), 1u) << label;
        const auto& call = native->calls[0];
        EXPECT_EQ(call.className, "com.dravix.olumen.DRXInterfManager") << label;
        EXPECT_EQ(call.method, "reportEvent") << label;
        EXPECT_EQ(argTexts(call.args), (std::vector<std::string>{"null", "umeng", eventName, text})) << label;
        // Looks at the last line only, because some reports, such as reportLevel, log a line of
        // their own before it.
        EXPECT_EQ(texts().back(), "VEMUMSG VEMUUnityReport reportEvent name " + eventName + " param " + text) << label;
    }
};

struct ReportCase {
    const char* name;
    // The call under test, kept as a function so that it runs inside the loop after the recordings
    // are cleared, not while the table is being built.
    std::function<void()> send;
    const char* eventName;
    // Written out literally, including the separators, so a change in key names or parameter order
    // shows up as a failed case.
    const char* text;
};

TEST_F(VEMUReportTest, EventTextsAsTheNativeSideGetsThem) {
    const ReportCase cases[] = {
        {"no map", [] { VEMUReport::reportEvent("level3_enter"); }, "level3_enter", "reporter,unity"},
        {"empty map", [] { VEMUReport::reportEvent("e", VEMUParamMap{}); }, "e", "reporter,unity"},
        {"separators are not escaped",
         [] { VEMUReport::reportEvent("e", VEMUParamMap{{"k|1", "a,b|c"}, {"x", ","}}); }, "e",
         "reporter,unity|k|1,a,b|c|x,,"},
        {"none value adds nothing after the comma",
         [] { VEMUReport::reportEvent("e", VEMUParamMap{{"ad-id", std::nullopt}, {"event-name", "show"}}); }, "e",
         "reporter,unity|ad-id,|event-name,show"},
        {"level",
         [] { VEMUReport::reportLevel(std::string("3"), std::string("1"), std::string("5000"), std::string("0")); },
         "um_plus_game_level",
         "reporter,unity|game_level,3|game_status,1|game_duration,5000|game_user_level,0"},
        {"pay", [] { VEMUReport::reportPay(6, 1, 600, std::string("gem"), 2, std::string("4"), std::string("9")); },
         "um_plus_game_pay",
         "reporter,unity|game_cash,6|game_source,1|game_coin,600|game_item,gem|game_amount,2|game_level,4|"
         "game_user_level,9"},
        {"buy", [] { VEMUReport::reportBuy(std::string("hint"), 3, std::string("30"), std::string("5"), std::string("1")); },
         "um_plus_game_buy",
         "reporter,unity|game_item,hint|game_amount,3|game_coin,30|game_level,5|game_user_level,1"},
        {"use", [] { VEMUReport::reportUse(std::string("hint"), -1, std::string("0"), std::string("5"), std::string("1")); },
         "um_plus_game_use",
         "reporter,unity|game_item,hint|game_amount,-1|game_coin,0|game_level,5|game_user_level,1"},
        {"bonus",
         [] {
             // The named constant goes in and a literal 2 is expected in the text, so changing the
             // constant's value fails the case.
             VEMUReport::reportBouns(VEMUReport::VIRCOIN_CHANNEL_REWARDVIDEO, 50, std::string("7"), std::string("2"));
         },
         "um_plus_game_bonus", "reporter,unity|game_bonus_source,2|game_coin,50|game_level,7|game_user_level,2"},
    };
    for (const auto& c : cases) {
        // The helper expects exactly one native call, so the calls of the previous case must be
        // gone.
        native->calls.clear();
        capture->clear();
        c.send();
        expectOneReport(c.eventName, c.text, c.name);
    }
}

TEST_F(VEMUReportTest, ReportLevelLogsItsOwnLineFirst) {
    VEMUReport::reportLevel(std::string("12"), VEMUReport::LEVEL_STATUS_LOST, std::string("800"), std::string("0"));
    auto all = texts();
    // reportLevel logs first, then the general event report adds the second line. The lost status
    // shows as "-1" in the first.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "VEMUMSG VEMUUnityReport reportLevel level 12 status -1 duration 800 user_level 0");
}

TEST_F(VEMUReportTest, RunCountIsAddedToANewOrTheGivenMap) {
    // Written to the store under the key that the run count is read from, so the report picks up 3
    // without any call to a setter.
    prefs->setInt("appruncount", 3);
    VEMUReport::reportEventWithRunCount("start");
    expectOneReport("start", "reporter,unity|RunCount,3", "no map");

    native->calls.clear();
    VEMUParamMap given{{"a", "1"}};
    // The map is passed by pointer and changed: RunCount is added after the caller's own entries
    // and is still in the map once the call returns, as the last two checks show.
    VEMUReport::reportEventWithRunCount("start", &given);
    expectOneReport("start", "reporter,unity|a,1|RunCount,3", "given map");
    ASSERT_TRUE(given.contains("RunCount"));
    EXPECT_EQ(*given.find("RunCount"), "3");
}

TEST_F(VEMUReportTest, ConstantsReadAsTheNativeSideExpects) {
    // EXPECT_STREQ compares the characters; a plain comparison would compare the pointers. The
    // status values are texts because they are joined into the event text as they stand.
    EXPECT_STREQ(VEMUReport::TAG, "VEMUUnityReport");
    EXPECT_STREQ(VEMUReport::VD_UMENG, "umeng");
    EXPECT_STREQ(VEMUReport::LEVEL_STATUS_ENTER, "0");
    EXPECT_STREQ(VEMUReport::LEVEL_STATUS_WIN, "1");
    EXPECT_STREQ(VEMUReport::LEVEL_STATUS_LOST, "-1");
    EXPECT_EQ(VEMUReport::javaClassName, "com.dravix.olumen.DRXInterfManager");
}

}  // namespace
