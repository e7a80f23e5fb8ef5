// The two configuration refreshes against a loopback configuration server.
#include <gtest/gtest.h>

#include <algorithm>

#include "RemoteFixture.h"
#include "tests/support/TestDoubles.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/advertisement/AdvertManager.h"

namespace remotetest {
namespace {

const std::string kGbTag = "VEMUManager adver";
const std::string kAdTag = "AdvertManager";

// Shipped and cached global documents share the channel, so the cached copy
// is the one start-up reads.
const std::string kShippedGb = R"({"appname":"Shipped","appdesc":"d","channel":"alpha","debug":false})";
const std::string kCachedGb = R"({"appname":"Cached","appdesc":"d","channel":"alpha","debug":false})";
const std::string kServerGb = R"({"appname":"Server","appdesc":"d","channel":"alpha","debug":false})";
const std::string kServerGbBeta = R"({"appname":"Server","appdesc":"d","channel":"beta","debug":false})";

const std::string kShippedAd = R"({"vendorList":[{"name":"Unity","appid":"game1"}],
 "placeList":[{"name":"levelend_it","type":"Interstitial","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_it","loadSecond":36000000000,"showTimes":1}]}]})";
const std::string kServerAd = R"({"vendorList":[{"name":"Unity","appid":"game1"}],
 "placeList":[{"name":"levelend_it","type":"Interstitial","playModel":"Rotate","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_it2","loadSecond":36000000000,"showTimes":1}]},
  {"name":"reward","type":"RewardVideo","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_rv","loadSecond":36000000000,"showTimes":1}]}]})";
const std::string kServerAd2 = R"({"vendorList":[{"name":"Unity","appid":"game1"}],
 "placeList":[{"name":"other","type":"Banner","playModel":"Priority","launchTime":0,"show":true,
   "adList":[{"source":"Unity","adid":"unit_bn"}]}]})";

// An expected line: exact, where each "*" stands for any text.
bool lineMatches(const std::string& expected, const std::string& actual) {
    size_t star = expected.find('*');
    if (star == std::string::npos) return expected == actual;
    if (actual.compare(0, star, expected, 0, star) != 0) return false;
    std::string rest = expected.substr(star + 1);
    for (size_t at = star; at <= actual.size(); ++at)
        if (lineMatches(rest, actual.substr(at))) return true;
    return false;
}

void expectLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    ASSERT_EQ(expected.size(), actual.size()) << ::testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(lineMatches(expected[i], actual[i])) << "line " << i << ": expected " << expected[i]
                                                         << "\n got " << actual[i];
}

std::string field(const FormFields& form, const std::string& key) {
    for (const auto& [k, v] : form)
        if (k == key) return v;
    return "<absent>";
}

// ---------------------------------------------------------------- global

enum class Endpoint { Server, Refusing, FullBacklog };

struct GlobalCase {
    const char* name;
    std::optional<std::string> cached;  // "gbconfig" before the refresh
    Reply reply;
    Endpoint endpoint = Endpoint::Server;
    // The refresh's own lines after "updateRemoteConfig <address>", with the
    // journal's preference writes and native calls among them.
    std::vector<std::string> journal;
    bool adRefreshRuns = true;
};

void PrintTo(const GlobalCase& c, std::ostream* os) { *os << c.name; }

class GlobalRefresh : public RemoteTest, public ::testing::WithParamInterface<GlobalCase> {};

TEST_P(GlobalRefresh, HandlesTheReply) {
    const GlobalCase& c = GetParam();
    // Short timeouts only where they are the point, so a loaded machine
    // cannot turn another row into a timeout.
    if (c.endpoint == Endpoint::FullBacklog) VEMURemoteRequest::options().connectTimeoutMs = 300;
    if (c.reply.shape == Shape::Silent) VEMURemoteRequest::options().totalTimeoutMs = 400;
    VEMURemoteRequest::options().maxBodyBytes = 4096;
    std::optional<FullBacklog> backlog;
    if (c.endpoint == Endpoint::Refusing) VEMUManager::setServerBaseUrlOverride(LoopbackServer::refusingBase());
    if (c.endpoint == Endpoint::FullBacklog) VEMUManager::setServerBaseUrlOverride(backlog.emplace().base());
    startSdk(c.cached, std::nullopt, kShippedGb, kShippedAd);
    const std::string base = VEMUManager::serverBaseUrl();
    m_server.reply(kGbPath, c.reply);
    m_server.reply(kAdPath, {404, "", Shape::Whole});
    const std::string gbBefore = VEMUManager::getGBConfigString("appname").value_or("<none>");

    run(VEMUManager::updateRemoteConfig());

    std::vector<std::string> journal = journalOf(kGbTag);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "updateRemoteConfig " + base + kGbPath);
    journal.erase(journal.begin());
    expectLines(c.journal, journal);

    bool changed = std::any_of(c.journal.begin(), c.journal.end(),
                               [](const std::string& l) { return l.rfind("pref gbconfig=", 0) == 0; });
    if (!changed) {
        EXPECT_EQ(pref("gbconfig"), c.cached);
        EXPECT_EQ(VEMUManager::getGBConfigString("appname").value_or("<none>"), gbBefore);
        EXPECT_TRUE(nativeCalls("setGBConfig").empty());
    }
    std::vector<std::string> adLines = linesOf(kAdTag);
    if (c.adRefreshRuns) {
        ASSERT_FALSE(adLines.empty());
        EXPECT_EQ(adLines.front(), "updateRemoteConfig " + base + kAdPath);
    } else {
        EXPECT_TRUE(adLines.empty()) << ::testing::PrintToString(adLines);
        EXPECT_TRUE(m_server.receivedAt(kAdPath).empty());
    }
}

const std::string kNotJson = "<html>busy</html>";

INSTANTIATE_TEST_SUITE_P(
    Table, GlobalRefresh,
    ::testing::Values(
        GlobalCase{"Identical", kCachedGb, {200, kCachedGb}, Endpoint::Server, {"get remote config same with local"}},
        GlobalCase{"Changed",
                   kCachedGb,
                   {200, kServerGb},
                   Endpoint::Server,
                   {"get remote config " + kServerGb, "read gbcfg " + kServerGb, "pref gbconfig=[" + kServerGb + "]",
                    "native setGBConfig <none> [" + kServerGb + "]"}},
        GlobalCase{"NoCachedCopy",
                   std::nullopt,
                   {200, kCachedGb},
                   Endpoint::Server,
                   {"get remote config " + kCachedGb, "read gbcfg " + kCachedGb, "pref gbconfig=[" + kCachedGb + "]",
                    "native setGBConfig <none> [" + kCachedGb + "]"}},
        GlobalCase{"EmptyCachedCopyCountsAsNone",
                   std::string(),
                   {200, kServerGb},
                   Endpoint::Server,
                   {"get remote config " + kServerGb, "read gbcfg " + kServerGb, "pref gbconfig=[" + kServerGb + "]",
                    "native setGBConfig <none> [" + kServerGb + "]"}},
        GlobalCase{"Http500",
                   kCachedGb,
                   {500, kServerGb},
                   Endpoint::Server,
                   {"get remote config netRequest error HTTP/1.1 500 Internal Server Error"}},
        GlobalCase{"RedirectNotFollowed",
                   kCachedGb,
                   {302, "", Shape::Whole, "http://127.0.0.1:1/elsewhere"},
                   Endpoint::Server,
                   {"get remote config netRequest error HTTP/1.1 302 Found"}},
        GlobalCase{"RefusedConnection", kCachedGb, {}, Endpoint::Refusing, {"get remote config netRequest error *Couldn't connect*"}},
        GlobalCase{"ConnectTimeout",
                   kCachedGb,
                   {},
                   Endpoint::FullBacklog,
                   {"get remote config netRequest error *onnect* after 3* ms*"}},
        GlobalCase{"NeverAnswers",
                   kCachedGb,
                   {200, kServerGb, Shape::Silent},
                   Endpoint::Server,
                   {"get remote config netRequest error Operation timed out*"}},
        GlobalCase{"Truncated",
                   kCachedGb,
                   {200, kServerGb, Shape::Truncated},
                   Endpoint::Server,
                   {"get remote config netRequest error transfer closed with*"}},
        GlobalCase{"OversizedWithLength",
                   kCachedGb,
                   {200, std::string(5000, ' ') + kServerGb},
                   Endpoint::Server,
                   {"get remote config netRequest error Response body larger than the limit*"}},
        GlobalCase{"OversizedChunked",
                   kCachedGb,
                   {200, std::string(5000, ' ') + kServerGb, Shape::Chunked},
                   Endpoint::Server,
                   {"get remote config netRequest error Response body larger than the limit*"}},
        GlobalCase{"NotJson",
                   kCachedGb,
                   {200, kNotJson},
                   Endpoint::Server,
                   {"get remote config " + kNotJson, "read gbcfg " + kNotJson, "read gbcfg failed*"},
                   false},
        GlobalCase{"JsonButNotAnObject",
                   kCachedGb,
                   {200, "[1,2]"},
                   Endpoint::Server,
                   {"get remote config [1,2]", "read gbcfg [1,2]", "read gbcfg failed*"},
                   false},
        GlobalCase{"EmptyBodyWithCachedCopy",
                   kCachedGb,
                   {200, ""},
                   Endpoint::Server,
                   {"get remote config ", "read gbcfg ", "pref gbconfig=[]", "native setGBConfig <none> []"}},
        GlobalCase{"NotUtf8", kCachedGb, {200, "{\"appname\":\"\xC3\x28\"}"}, Endpoint::Server, {"get remote config error"}}),
    [](const ::testing::TestParamInfo<GlobalCase>& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, NotJsonGlobalBodyWritesOneErrorLineAndKeepsTheDocument) {
    startSdk(kCachedGb, std::nullopt, kShippedGb, kShippedAd);
    m_server.reply(kGbPath, {200, kNotJson});
    run(VEMUManager::updateRemoteConfig());
    EXPECT_EQ(errorLines(), 1);
    EXPECT_EQ(VEMUManager::getGBConfigString("appname"), "Cached");
    EXPECT_EQ(pref("gbconfig"), kCachedGb);
}

// One reply with a member nested 100,000 arrays deep (200 KB, under the body
// cap) was applied and cached, and every later start crashed at its first
// level end. Both replies are refused like text that is not JSON.
TEST_F(RemoteTest, RepliesNestedTooDeepAreRefusedAndNeverCached) {
    const std::string deep = testsupport::nestedArrays(100000);
    startSdk(kCachedGb, kShippedAd, kShippedGb, kShippedAd);
    m_server.reply(kGbPath,
                   {200, R"({"appname":"Server","channel":"alpha","advertparam_levelend_it_lowerlevel":)" + deep + "}"});
    run(VEMUManager::updateRemoteConfig());
    EXPECT_EQ(errorLines(), 1);
    EXPECT_TRUE(logContains("read gbcfg failed, ignored: nested deeper than 256 levels"));
    EXPECT_EQ(pref("gbconfig"), kCachedGb);
    EXPECT_TRUE(nativeCalls("setGBConfig").empty());
    EXPECT_EQ(VEMUManager::getGBConfigString("appname"), "Cached");
    EXPECT_EQ(VEMUManager::getAdvertIntParam("advertparam_levelend_it_lowerlevel"), 0);

    m_server.reply(kAdPath, {200, R"({"vendorList":[{"name":"Unity","appid":)" + deep + R"(}],"placeList":[]})"});
    run(AdvertManager::Instance()->updateRemoteConfig(std::string("alpha")));
    EXPECT_TRUE(logContains("get remote config not a JSON object, not used: nested deeper than 256 levels"));
    EXPECT_EQ(pref("adconfig"), kShippedAd);
    EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), nullptr);
}

TEST_F(RemoteTest, ChangedDocumentTakesEffectAndTheAdRequestCarriesTheNewChannel) {
    startSdk(kCachedGb, std::nullopt, kShippedGb, kShippedAd);
    m_server.reply(kGbPath, {200, kServerGbBeta});
    m_server.reply(kAdPath, {404, ""});
    run(VEMUManager::updateRemoteConfig());

    EXPECT_EQ(VEMUManager::channel(), "beta");
    EXPECT_EQ(VEMUManager::getGBConfigString("appname"), "Server");
    auto gb = m_server.receivedAt(kGbPath);
    auto ad = m_server.receivedAt(kAdPath);
    ASSERT_EQ(gb.size(), 1u);
    ASSERT_EQ(ad.size(), 1u);
    EXPECT_EQ(field(gb[0].form, "channel"), "alpha");
    EXPECT_EQ(field(ad[0].form, "channel"), "beta");
    // Both forms: the same four fields in this order.
    for (const auto* form : {&gb[0].form, &ad[0].form}) {
        ASSERT_EQ(form->size(), 4u);
        EXPECT_EQ((*form)[0].first, "did");
        EXPECT_EQ((*form)[0].second, platform::Services::device().deviceId());
        EXPECT_EQ((*form)[1].first, "package_name");
        EXPECT_EQ((*form)[1].second, platform::Services::device().appId());
        EXPECT_EQ((*form)[2].first, "channel");
        EXPECT_EQ((*form)[3], (std::pair<std::string, std::string>("os", "Android")));
    }
}

TEST_F(RemoteTest, IdenticalGlobalReplyStillRunsTheAdRefresh) {
    startSdk(kCachedGb, kShippedAd, kShippedGb, kShippedAd);
    m_server.reply(kGbPath, {200, kCachedGb});
    m_server.reply(kAdPath, {200, kShippedAd});
    run(VEMUManager::updateRemoteConfig());
    expectLines({"updateRemoteConfig *", "get remote config same with local"}, linesOf(kAdTag));
    EXPECT_EQ(m_server.receivedAt(kAdPath).size(), 1u);
}

engine::Task noteEnd(engine::Task child, Journal* journal) {
    co_await child;
    journal->add("global refresh ended");
}

TEST_F(RemoteTest, GlobalRefreshEndsOnlyWhenTheAdRefreshHas) {
    VEMURemoteRequest::options().totalTimeoutMs = 300;
    startSdk(kCachedGb, std::nullopt, kShippedGb, kShippedAd);
    m_server.reply(kGbPath, {200, kCachedGb});
    m_server.reply(kAdPath, {200, kShippedAd, Shape::Silent});
    run(noteEnd(VEMUManager::updateRemoteConfig(), &m_journal));
    std::vector<std::string> entries = m_journal.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "global refresh ended");
    ASSERT_GE(entries.size(), 2u);
    EXPECT_NE(entries[entries.size() - 2].find("AdvertManager get remote config netRequest error"), std::string::npos)
        << entries[entries.size() - 2];
}

// ---------------------------------------------------------------- ads

struct AdCase {
    const char* name;
    Reply reply;
    std::vector<std::string> lines;  // the refresh's lines after "updateRemoteConfig <address>"
    bool taken = false;              // a new placement set is built and stored
};

void PrintTo(const AdCase& c, std::ostream* os) { *os << c.name; }

class AdRefresh : public RemoteTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AdRefresh, HandlesTheReply) {
    const AdCase& c = GetParam();
    VEMURemoteRequest::options().maxBodyBytes = 4096;
    startSdk(kCachedGb, kShippedAd, kShippedGb, kShippedAd);
    AdvertManager* manager = AdvertManager::Instance();
    AdvertPlacement* before = manager->getPlacement(std::string("levelend_it"));
    ASSERT_NE(before, nullptr);
    m_server.reply(kAdPath, c.reply);

    run(manager->updateRemoteConfig(std::string("gamma")));

    auto received = m_server.receivedAt(kAdPath);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(field(received[0].form, "channel"), "gamma");
    std::vector<std::string> lines = linesOf(kAdTag);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "updateRemoteConfig " + m_server.base() + kAdPath);
    // Only the refresh's own lines and the pass's error lines: a taken reply
    // also logs the pass's vendor lines, which are the pass's business.
    lines.erase(lines.begin());
    if (c.taken) lines.resize(std::min(lines.size(), c.lines.size()));
    expectLines(c.lines, lines);

    AdvertPlacement* after = manager->getPlacement(std::string("levelend_it"));
    if (c.taken) {
        EXPECT_NE(after, before);
        EXPECT_NE(manager->getPlacement(std::string("reward")), nullptr);
        EXPECT_EQ(pref("adconfig"), c.reply.body);
    } else {
        EXPECT_EQ(after, before);
        EXPECT_EQ(manager->bkplacementList(), nullptr);
        EXPECT_EQ(pref("adconfig"), kShippedAd);
    }
}

const std::string kNoVendors = R"({"placeList":[]})";

INSTANTIATE_TEST_SUITE_P(
    Table, AdRefresh,
    ::testing::Values(AdCase{"Identical", {200, kShippedAd}, {"get remote config same with local"}},
                      AdCase{"Changed", {200, kServerAd}, {"get remote config " + kServerAd}, true},
                      AdCase{"WithoutVendorList",
                             {200, kNoVendors},
                             {"get remote config " + kNoVendors, "libInitByJConfig vendorlist null"}},
                      AdCase{"Http500", {500, kServerAd}, {"get remote config netRequest error HTTP/1.1 500*"}},
                      AdCase{"Truncated",
                             {200, kServerAd, Shape::Truncated},
                             {"get remote config netRequest error transfer closed with*"}},
                      AdCase{"Oversized",
                             {200, std::string(5000, ' ') + kServerAd},
                             {"get remote config netRequest error Response body larger than the limit*"}},
                      AdCase{"NotJson",
                             {200, kNotJson},
                             {"get remote config " + kNotJson, "get remote config not a JSON object, not used: *"}},
                      AdCase{"JsonArray",
                             {200, "[]"},
                             {"get remote config []", "get remote config not a JSON object, not used: not an object"}},
                      AdCase{"Empty", {200, ""}, {"get remote config ", "get remote config not a JSON object*"}},
                      AdCase{"NotUtf8", {200, "\xFF\xFE"}, {"get remote config error"}}),
    [](const ::testing::TestParamInfo<AdCase>& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, NotJsonAdBodyWritesOneErrorLine) {
    startSdk(kCachedGb, kShippedAd, kShippedGb, kShippedAd);
    m_server.reply(kAdPath, {200, kNotJson});
    run(AdvertManager::Instance()->updateRemoteConfig(std::string("alpha")));
    EXPECT_EQ(errorLines(), 1);
}

TEST_F(RemoteTest, FirstAcceptedAdReplyReplacesStartupPlacementsSecondIsRefused) {
    startSdk(kCachedGb, std::nullopt, kShippedGb, kShippedAd);  // nothing cached: shipped file
    AdvertManager* manager = AdvertManager::Instance();
    AdvertPlacement* startup = manager->getPlacement(std::string("levelend_it"));
    ASSERT_NE(startup, nullptr);

    m_server.reply(kAdPath, {200, kServerAd});
    run(manager->updateRemoteConfig(std::string("alpha")));
    AdvertPlacement* first = manager->getPlacement(std::string("levelend_it"));
    EXPECT_NE(first, startup);
    ASSERT_NE(manager->bkplacementList(), nullptr);
    EXPECT_EQ(manager->bkplacementList()->find("levelend_it"), startup);
    EXPECT_EQ(pref("adconfig"), kServerAd);

    m_server.reply(kAdPath, {200, kServerAd2});
    run(manager->updateRemoteConfig(std::string("alpha")));
    EXPECT_TRUE(logContains("libInitByJConfig placelist and bk placelist all not null"));
    EXPECT_EQ(manager->getPlacement(std::string("levelend_it")), first);
    EXPECT_EQ(manager->getPlacement(std::string("other")), nullptr);
    EXPECT_EQ(pref("adconfig"), kServerAd);
}

TEST_F(RemoteTest, ShippedDocumentFromTheServerStillRunsASecondPass) {
    startSdk(kCachedGb, std::nullopt, kShippedGb, kShippedAd);
    AdvertPlacement* startup = AdvertManager::Instance()->getPlacement(std::string("levelend_it"));
    m_server.reply(kAdPath, {200, kShippedAd});
    run(AdvertManager::Instance()->updateRemoteConfig(std::string("alpha")));
    EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), startup);
    EXPECT_EQ(pref("adconfig"), kShippedAd);
}

TEST_F(RemoteTest, AdReplyNetworkKeyNeverReachesTheLog) {
    startSdk(kCachedGb, kShippedAd, kShippedGb, kShippedAd);
    const std::string reply = R"({"vendorList":[{"name":"TopOn","appid":"a5f00d|k0123456789secretkey"}],"placeList":[]})";
    m_server.reply(kAdPath, {200, reply});
    run(AdvertManager::Instance()->updateRemoteConfig(std::string("alpha")));
    EXPECT_TRUE(logContains("get remote config "));
    EXPECT_FALSE(logContains("k0123456789secretkey"));
}

// ---------------------------------------------------------------- addresses

TEST(RemoteAddress, PlainHttpOnlyToLoopback) {
    struct Row {
        const char* url;
        bool allowed;
    };
    const Row rows[] = {
        {"https://config.example.com/appserver/index.php/GetGBConfig", true},
        {"HTTPS://config.example.com", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.10.20.30/x", true},
        {"http://localhost:1234/x", true},
        {"http://LocalHost/x", true},
        {"http://[::1]:99/x", true},
        {"http://user@127.0.0.1/x", true},
        {"http://config.example.com/x", false},
        {"http://128.0.0.1/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://localhost.example.com/x", false},
        {"http://127.1/x", false},
        {"http://0x7f.0.0.1/x", false},
        {"http://%31%32%37.0.0.1/x", false},
        {"http://127.0.0.1@example.com/x", false},
        {"http://a@b@127.0.0.1/x", false},
        {"http://127.0.0.1:80x@example.com/", false},
        {"http://127.0.0.1\\@example.com/", false},
        {"http://127.0.0.1 @example.com/", false},
        {"http://[::2]/x", false},
        {"http://[::1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1/x", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VEMURemoteRequest::refusal(row.url).empty(), row.allowed) << row.url;
}

TEST_F(RemoteTest, PlainHttpToAnotherHostIsRefusedWithTheErrorLine) {
    startSdk(kCachedGb, std::nullopt, kShippedGb, kShippedAd);
    VEMUManager::setServerBaseUrlOverride(std::string("http://config.example.com"));
    int frames = run(VEMUManager::updateRemoteConfig());
    auto lines = linesOf(kGbTag);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "get remote config netRequest error refused plain http: http is allowed to loopback hosts only");
    expectLines({"updateRemoteConfig http://config.example.com/appserver/index.php/GetADConfig",
                 "get remote config netRequest error refused plain http*"},
                linesOf(kAdTag));
    EXPECT_LE(frames, 1);  // refused at once, no request went out
    EXPECT_TRUE(m_server.received().empty());
}

}  // namespace
}  // namespace remotetest
