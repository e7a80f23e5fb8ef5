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
     {"VEMUManager read localCFG ", "VEMUManager read localCFG null use assets " + kShipped}},
    {"EmptyCachedStringCountsAsNothing", std::string(), kShipped, "Shipped", {},
     {"VEMUManager read localCFG null use assets " + kShipped}},
    {"SameChannelCachedWins", kSameChannel, kShipped, "Cached", {},
     {"VEMUManager read localCFG " + kSameChannel, "VEMUManager read assetsCFG " + kShipped,
      "VEMUManager read localChannel store assetsChannel store", "read gbcfg " + kSameChannel}},
    {"DifferentChannelShippedWins", kOtherChannel, kShipped, "Shipped",
     {kPrefix + "Init with diff channel local beta assets store"},
     {"VEMUManager read localChannel beta assetsChannel store", "read gbcfg " + kShipped}},
    {"CachedWithoutChannelCountsAsDifferent", kNoChannel, kShipped, "Shipped",
     {kPrefix + "Init with diff channel local  assets store"}, {"read gbcfg " + kShipped}},
    {"NoShippedFileCachedServes", kOtherChannel, std::nullopt, "Cached", {},
     {"VEMUManager read assetsCFG ", "read gbcfg " + kOtherChannel}},
    {"CachedNotAnObjectCountsAsAbsent", std::string("[1,2]"), kShipped, "Shipped",
     {kPrefix + "VEMUManager localCFG is not a JSON object, ignored: not an object"},
     {"VEMUManager read localCFG null use assets " + kShipped}},
    {"ShippedNotAnObjectCachedServes", kSameChannel, std::string("\"text\""), "Cached",
     {kPrefix + "VEMUManager assetsCFG is not a JSON object, ignored: not an object"}, {"read gbcfg " + kSameChannel}},
    {"NeitherCopy", std::nullopt, std::nullopt, "", {kPrefix + "Can not find gbcfg.json"}, {}},
    {"CachedNestedTooDeepCountsAsAbsent", kDeepCached, kShipped, "Shipped",
     {kPrefix + "VEMUManager localCFG is not a JSON object, ignored: nested deeper than 256 levels"},
     {"VEMUManager read localCFG null use assets " + kShipped}},
    {"ShippedNestedTooDeepCachedServes", kSameChannel, kDeepShipped, "Cached",
     {kPrefix + "VEMUManager assetsCFG is not a JSON object, ignored: nested deeper than 256 levels"},
     {"read gbcfg " + kSameChannel}},
    {"OnlyCopyNestedTooDeep", std::nullopt, kDeepShipped, "",
     {kPrefix + "VEMUManager assetsCFG is not a JSON object, ignored: nested deeper than 256 levels",
      kPrefix + "Can not find gbcfg.json"},
     {}},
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
