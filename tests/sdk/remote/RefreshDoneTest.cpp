// What the game hears when a refresh ends, and the game's own id in the
// request form.
#include <gtest/gtest.h>

#include "RemoteFixture.h"
#include "sdk/VEMUManager.h"

namespace remotetest {
namespace {

const std::string kGb = R"({"appname":"A","channel":"alpha"})";
const std::string kGb2 = R"({"appname":"B","channel":"alpha"})";
const std::string kAd = R"({"vendorList":[{"name":"Unity","appid":"game1"}],
 "placeList":[{"name":"levelend_it","type":"Interstitial","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_it","loadSecond":36000000000,"showTimes":1}]}]})";
const std::string kAd2 = R"({"vendorList":[{"name":"Unity","appid":"game1"}],
 "placeList":[{"name":"levelend_it","type":"Interstitial","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_it2","loadSecond":36000000000,"showTimes":1}]}]})";

struct DoneCase {
    const char* name;
    Reply gb, ad;
    bool globalChanged, adChanged;
    const char* error;  // a part of the error text; "" for none
};

class RefreshDone : public RemoteTest, public ::testing::WithParamInterface<DoneCase> {};

TEST_P(RefreshDone, CallsBackOnceWithWhatChanged) {
    const DoneCase& c = GetParam();
    startSdk(kGb, kAd, kGb, kAd);
    m_server.reply(kGbPath, c.gb);
    m_server.reply(kAdPath, c.ad);
    int calls = 0;
    VEMUManager::RemoteConfigResult heard;
    run(VEMUManager::updateRemoteConfig([&](const VEMUManager::RemoteConfigResult& r) {
        ++calls;
        heard = r;
    }));
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(heard.globalChanged, c.globalChanged);
    EXPECT_EQ(heard.adChanged, c.adChanged);
    EXPECT_EQ(heard.changed(), c.globalChanged || c.adChanged);
    if (std::string(c.error).empty())
        EXPECT_EQ(heard.error, "");
    else
        EXPECT_NE(heard.error.find(c.error), std::string::npos) << heard.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefreshDone,
    ::testing::Values(DoneCase{"BothSame", {200, kGb}, {200, kAd}, false, false, ""},
                      DoneCase{"GlobalChanged", {200, kGb2}, {200, kAd}, true, false, ""},
                      DoneCase{"AdChanged", {200, kGb}, {200, kAd2}, false, true, ""},
                      DoneCase{"BothChanged", {200, kGb2}, {200, kAd2}, true, true, ""},
                      DoneCase{"GlobalFails", {500, "busy"}, {200, kAd2}, false, true, "global configuration request failed"},
                      DoneCase{"AdFails", {200, kGb2}, {404, ""}, true, false, "ad configuration request failed"},
                      DoneCase{"GlobalNotJson", {200, "<html>"}, {200, kAd2}, false, false, "not a JSON object"},
                      DoneCase{"AdRefused", {200, kGb}, {200, R"({"placeList":[]})"}, false, false,
                               "ad configuration pass refused"}),
    [](const ::testing::TestParamInfo<DoneCase>& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, BeforeInitTheRefreshEndsAtOnceAndSaysWhy) {
    int calls = 0;
    std::string error;
    run(VEMUManager::updateRemoteConfig([&](const VEMUManager::RemoteConfigResult& r) {
        ++calls;
        error = r.error;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_NE(error.find("init"), std::string::npos);
    EXPECT_TRUE(m_server.receivedAt(kGbPath).empty());
    EXPECT_EQ(errorLines(), 1);
    EXPECT_TRUE(logContains("updateRemoteConfig before VEMUManager init, call VEMUManager::init() first"));
}

TEST_F(RemoteTest, TheGamesAppIdIsThePackageNameOfBothRequests) {
    VEMUGameIdentity identity;
    identity.appId = "com.example.marbles";
    ASSERT_TRUE(VEMUManager::setGameIdentity(identity));
    startSdk(kGb, kAd, kGb, kAd);
    m_server.reply(kGbPath, {200, kGb});
    m_server.reply(kAdPath, {200, kAd});
    run(VEMUManager::updateRemoteConfig());
    for (const char* path : {kGbPath, kAdPath}) {
        auto received = m_server.receivedAt(path);
        ASSERT_EQ(received.size(), 1u) << path;
        EXPECT_EQ(received[0].form.at(1), (std::pair<std::string, std::string>("package_name", "com.example.marbles")));
    }
}

}  // namespace
}  // namespace remotetest
