// VEMUManager::init: which global configuration start-up takes, the run
// counter, and the ad manager it creates.
#include "PolicyFixture.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sdk/VEMUUtil.h"

using platform::LogChannel;

namespace policytest {
namespace {

const std::string kPrefix = "VEMUMSG VEMUManager adver ";

struct StartupCase {
    const char* name;
    std::optional<std::string> cached;   // preference "gbconfig"; none: never written
    std::optional<std::string> shipped;  // streaming "gbcfg.json"; none: no file
    const char* appname;                 // what start-up ends with ("" for none)
    std::vector<std::string> errors;     // every error line of the start-up, in order
    std::vector<std::string> lines;      // further lines that must be there (without the prefix)
    const char* why;                     // the start line's account of the global document chosen
};

std::ostream& operator<<(std::ostream& out, const StartupCase& c) { return out << c.name; }

const std::string kShipped = R"({"appname":"Shipped","appdesc":"shipped desc","channel":"store","debug":true})";
const std::string kSameChannel = R"({"appname":"Cached","appdesc":"cached desc","channel":"store","debug":false})";
const std::string kOtherChannel = R"({"appname":"Cached","channel":"beta"})";
const std::string kNoChannel = R"({"appname":"Cached"})";
// A member nested this deep crashed start-up in the recursive copy and dump
// of the document; either copy is refused like one that is not JSON.
const std::string kDeepCached =
    R"({"appname":"Cached","channel":"store","advertparam_x":)" + testsupport::nestedArrays(100000) + "}";
const std::string kDeepShipped =
    R"({"appname":"Shipped","channel":"store","advertparam_x":)" + testsupport::nestedArrays(100000) + "}";

const StartupCase kCases[] = {
    {"NothingCached", std::nullopt, kShipped, "Shipped", {},
     {"VEMUManager read localCFG ", "VEMUManager read localCFG null use assets " + kShipped}, R"(the shipped gbcfg.json, as there is no cached copy (preference "gbconfig", written by a server refresh))"},
    {"EmptyCachedStringCountsAsNothing", std::string(), kShipped, "Shipped", {},
     {"VEMUManager read localCFG null use assets " + kShipped}, R"(the shipped gbcfg.json, as there is no cached copy (preference "gbconfig", written by a server refresh))"},
    {"SameChannelCachedWins", kSameChannel, kShipped, "Cached", {},
     {"VEMUManager read localCFG " + kSameChannel, "VEMUManager read assetsCFG " + kShipped,
      "VEMUManager read localChannel store assetsChannel store", "read gbcfg " + kSameChannel}, R"(the cached copy (preference "gbconfig"), whose channel store is the shipped file's)"},
    {"DifferentChannelShippedWins", kOtherChannel, kShipped, "Shipped",
     {kPrefix + "Init with diff channel local beta assets store"},
     {"VEMUManager read localChannel beta assetsChannel store", "read gbcfg " + kShipped}, R"(the shipped gbcfg.json, as the cached copy's channel beta is not the shipped file's store (the next server refresh caches a copy of this channel))"},
    {"CachedWithoutChannelCountsAsDifferent", kNoChannel, kShipped, "Shipped",
     {kPrefix + "Init with diff channel local  assets store"}, {"read gbcfg " + kShipped}, R"(the shipped gbcfg.json, as the cached copy's channel (none) is not the shipped file's store (the next server refresh caches a copy of this channel))"},
    {"NoShippedFileCachedServes", kOtherChannel, std::nullopt, "Cached", {},
     {"VEMUManager read assetsCFG ", "read gbcfg " + kOtherChannel}, R"(the cached copy (preference "gbconfig"), as the shipped gbcfg.json is missing or not a JSON object)"},
    {"CachedNotAnObjectCountsAsAbsent", std::string("[1,2]"), kShipped, "Shipped",
     {kPrefix + "VEMUManager localCFG is not a JSON object, ignored: not an object"},
     {"VEMUManager read localCFG null use assets " + kShipped}, R"(the shipped gbcfg.json, as the cached copy is not a JSON object (preference "gbconfig", written by a server refresh))"},
    {"ShippedNotAnObjectCachedServes", kSameChannel, std::string("\"text\""), "Cached",
     {kPrefix + "VEMUManager assetsCFG is not a JSON object, ignored: not an object"}, {"read gbcfg " + kSameChannel}, R"(the cached copy (preference "gbconfig"), as the shipped gbcfg.json is missing or not a JSON object)"},
    {"NeitherCopy", std::nullopt, std::nullopt, "", {kPrefix + "Can not find gbcfg.json"}, {}, R"(none: there is no cached copy (preference "gbconfig") and the shipped gbcfg.json is missing or not a JSON object)"},
    {"CachedNestedTooDeepCountsAsAbsent", kDeepCached, kShipped, "Shipped",
     {kPrefix + "VEMUManager localCFG is not a JSON object, ignored: nested deeper than 256 levels"},
     {"VEMUManager read localCFG null use assets " + kShipped},
     R"(the shipped gbcfg.json, as the cached copy is not a JSON object (preference "gbconfig", written by a server refresh))"},
    {"ShippedNestedTooDeepCachedServes", kSameChannel, kDeepShipped, "Cached",
     {kPrefix + "VEMUManager assetsCFG is not a JSON object, ignored: nested deeper than 256 levels"},
     {"read gbcfg " + kSameChannel},
     R"(the cached copy (preference "gbconfig"), as the shipped gbcfg.json is missing or not a JSON object)"},
    {"OnlyCopyNestedTooDeep", std::nullopt, kDeepShipped, "",
     {kPrefix + "VEMUManager assetsCFG is not a JSON object, ignored: nested deeper than 256 levels",
      kPrefix + "Can not find gbcfg.json"},
     {},
     R"(none: there is no cached copy (preference "gbconfig") and the shipped gbcfg.json is missing or not a JSON object)"},
};

class StartupPrecedence : public PolicyTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupPrecedence, ChoosesTheDocumentAndCreatesTheAdManager) {
    const StartupCase& c = GetParam();
    if (c.cached) prefs->setString("gbconfig", *c.cached);
    if (c.shipped) writeStreaming("gbcfg.json", *c.shipped);

    ASSERT_TRUE(VEMUManager::init());

    EXPECT_EQ(VEMUUtil::AppRunCount(), 1);
    EXPECT_EQ(VEMUUtil::text(VEMUManager::m_appname), c.appname);
    EXPECT_EQ(texts(LogChannel::Error),
              [&] {
                  // The ad configuration is absent in every case: its own line comes last.
                  std::vector<std::string> all = c.errors;
                  all.push_back("VEMUMSG AdvertManager Init config can not find config");
                  return all;
              }());
    for (const auto& line : c.lines) EXPECT_TRUE(hasLine(kPrefix + line)) << line;
    // One line says what was chosen and why (no ad document in these cases).
    EXPECT_TRUE(hasLine(kPrefix + "VEMUManager start: SDK " VEMU_SDK_VERSION ", game com.example.app 1.2.3; global configuration from " + c.why +
                        R"(; ad configuration from none: no stored server reply (preference "adconfig") and no shipped adcfg.json)"));
    EXPECT_EQ(texts().front(), kPrefix + "VEMUManager init");

    // The cached copy is read, never written.
    EXPECT_EQ(prefs->getString("gbconfig"), c.cached);

    ASSERT_NE(VEMUManager::m_adManager, nullptr);
    EXPECT_EQ(VEMUManager::m_adManager, AdvertManager::Instance());
    EXPECT_EQ(VEMUManager::m_adManager->AppName(), c.appname);
    EXPECT_EQ(VEMUManager::m_adManager->AppDesc(), VEMUUtil::text(VEMUManager::m_appdesc));
    EXPECT_EQ(VEMUManager::m_adManager->ifDebug(), VEMUManager::ifDebug());
    EXPECT_TRUE(VEMUManager::m_ifInit);
    // The policy parameters read what start-up took (this copied and dumped
    // every member of the document).
    EXPECT_EQ(VEMUManager::getAdvertIntParam("advertparam_x"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupPrecedence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The start line names the ad document too; the global document can set the
// ad safety times (whole seconds), and a bad value keeps the default.
TEST_F(PolicyTest, StartLineNamesTheAdDocumentAndTheSafetyTimesComeFromTheGlobalDocument) {
    struct Case {
        const char* name;
        bool storedReply, shippedFile;
        const char* adWhy;
    };
    const Case cases[] = {
        {"stored reply", true, true, R"(the stored server reply (preference "adconfig"))"},
        {"shipped", false, true, R"(the shipped adcfg.json, as no server reply is stored (preference "adconfig"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProcess();
        capture->clear();
        prefs->remove("adconfig");
        const std::string doc = R"({"vendorList":[],"placeList":[]})";
        if (c.storedReply) prefs->setString("adconfig", doc);
        if (c.shippedFile) writeStreaming("adcfg.json", doc);
        writeStreaming("gbcfg.json", R"({"appname":"A","adclosewatchdog":"30","adrequestsilence":"soon"})");
        ASSERT_TRUE(VEMUManager::init());
        EXPECT_TRUE(hasLine(kPrefix + "VEMUManager start: SDK " VEMU_SDK_VERSION ", game com.example.app 1.2.3; "
                                      "global configuration from the shipped gbcfg.json, as there "
                                      R"(is no cached copy (preference "gbconfig", written by a server refresh); ad )"
                                      "configuration from " + c.adWhy));
        EXPECT_EQ(AdvertManager::closeWatchdogSeconds(), 30);
        EXPECT_EQ(AdvertManager::requestSilenceSeconds(), AdvertManager::kDefaultRequestSilenceSeconds);
        EXPECT_EQ(texts(LogChannel::Warning),
                  std::vector<std::string>{kPrefix + "VEMUManager adrequestsilence soon is not whole seconds (0..86400), keeps 60"});
    }
}

TEST_F(PolicyTest, ShippedDebugFlagReachesTheAdManager) {
    writeStreaming("gbcfg.json", kShipped);
    ASSERT_TRUE(VEMUManager::init());
    EXPECT_TRUE(VEMUManager::m_adManager->ifDebug());
    EXPECT_EQ(VEMUManager::m_adManager->AppDesc(), "shipped desc");
}

TEST_F(PolicyTest, SecondInitOnlyLogsAndReturnsFalse) {
    writeStreaming("gbcfg.json", kShipped);
    prefs->setInt("appruncount", 4);
    ASSERT_TRUE(VEMUManager::init());
    EXPECT_EQ(VEMUUtil::AppRunCount(), 5);
    AdvertManager* manager = VEMUManager::m_adManager;
    capture->clear();

    EXPECT_FALSE(VEMUManager::init());
    EXPECT_EQ(texts(), std::vector<std::string>{kPrefix + "VEMUManager init"});
    EXPECT_EQ(VEMUUtil::AppRunCount(), 5);
    EXPECT_EQ(VEMUManager::m_adManager, manager);
}

// The count saturates: one more start at the largest int stays there
// instead of overflowing into a negative count.
TEST_F(PolicyTest, TheRunCountStopsAtTheLargestInt) {
    writeStreaming("gbcfg.json", kShipped);
    for (int64_t stored : {int64_t{INT_MAX} - 1, int64_t{INT_MAX}, int64_t{INT_MAX} + 5}) {
        SCOPED_TRACE(stored);
        resetProcess();
        prefs->setInt("appruncount", stored);
        ASSERT_TRUE(VEMUManager::init());
        EXPECT_EQ(prefs->getInt("appruncount", 0), INT_MAX);
        EXPECT_EQ(VEMUUtil::AppRunCount(), INT_MAX);
    }
}

TEST_F(PolicyTest, EveryProcessCountsOneRun) {
    writeStreaming("gbcfg.json", kShipped);
    for (int run = 1; run <= 3; ++run) {
        resetProcess();
        ASSERT_TRUE(VEMUManager::init());
        EXPECT_EQ(VEMUUtil::AppRunCount(), run);
    }
}

}  // namespace
}  // namespace policytest
