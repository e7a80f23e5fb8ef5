// What a game built on the SDK sets and asks: its identity, calls made
// before the start-up, and typed values of the global configuration.
#include "PolicyFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "sdk/VEMUManager.h"
#include "sdk/VEMUVersion.h"

using namespace policytest;
using platform::LogChannel;

namespace {

constexpr const char* kPrefix = "VEMUMSG VEMUManager adver ";

class GameApiTest : public PolicyTest {
protected:
    // Hides the function of the same name in PolicyTest and matches in the same way: the whole
    // line must be equal.
    bool hasLine(const std::string& line) const {
        for (const auto& t : texts())
            if (t == line) return true;
        return false;
    }
    // Finds the first line that begins with the start text; rfind with position 0 tests only the
    // beginning. Without such a line the result is empty, and the caller's comparison then fails.
    std::string startLine() const {
        for (const auto& t : texts())
            if (t.rfind(std::string(kPrefix) + "VEMUManager start: ", 0) == 0) return t;
        return {};
    }
};

// ---------------------------------------------------------------- identity

TEST_F(GameApiTest, TheGamesIdentityReachesTheFormTheStartLineAndTheFeedbackMail) {
    // Written before init(). The identity below sets no name, so the name in use has to come from
    // this row, whose second column is the expected "Marbles".
    writeResource("localizations/string.txt", "appname|Marbles|弹珠\n");
    VEMUGameIdentity identity;
    identity.appId = "com.example.marbles";
    identity.version = "2.3.0";
    ASSERT_TRUE(VEMUManager::setGameIdentity(identity));
    ASSERT_TRUE(VEMUManager::init());
    // Only the beginning of the line is compared, so the source of the configuration, which ends
    // it, may vary. VEMU_SDK_VERSION is a string literal joined to its neighbours when compiled.
    EXPECT_EQ(startLine().rfind(std::string(kPrefix) + "VEMUManager start: SDK " VEMU_SDK_VERSION
                                                        ", game com.example.marbles 2.3.0; global configuration from",
                                0),
              0u)
        << startLine();

    const platform::Form form = VEMUUtil::getWebRequestParam(std::string("ch"));
    // The place in the form is checked as well as the value: package_name must be the second
    // entry.
    EXPECT_EQ(form.at(1), (std::pair<std::string, std::string>("package_name", "com.example.marbles")));
    // The configuration's own "base_application_id" still wins.
    VEMUManager::readGbConfig(std::string(R"({"base_application_id":"com.example.family"})"));
    // The same call now gives another package name, so the form has to look at the configuration
    // each time and not keep the value it found first.
    EXPECT_EQ(VEMUUtil::getWebRequestParam(std::string("ch")).at(1).second, "com.example.family");

    const VEMUGameIdentity inUse = VEMUManager::gameIdentity();
    EXPECT_EQ(inUse.name, "Marbles");  // no name given: the game's "appname" text
    EXPECT_EQ(inUse.version, "2.3.0");
}

// An identity with nothing set gives false because of the empty app id, yet it is usable: app id
// and version come from the device. The empty version and name write no line, as the comparison
// with the full list of lines shows.
TEST_F(GameApiTest, DefaultsAreThePlatformsFacts) {
    // All empty: all defaults; only the missing app id is worth a line.
    EXPECT_FALSE(VEMUManager::setGameIdentity(VEMUGameIdentity()));
    EXPECT_EQ(texts(), (std::vector<std::string>{std::string(kPrefix) +
                                                 "setGameIdentity appId is empty; using the default com.example.app"}));
    const VEMUGameIdentity identity = VEMUManager::gameIdentity();
    EXPECT_EQ(identity.appId, device->app);
    EXPECT_EQ(identity.version, device->version);
}

// One row of the table: spoil damages a single member of an otherwise valid identity, and line is
// both the expected error and the source from which the test learns which member was damaged.
struct BadIdentity {
    const char* name;
    std::function<void(VEMUGameIdentity&)> spoil;
    const char* line;  // the start of the one error line
};

class BadIdentityTest : public GameApiTest, public ::testing::WithParamInterface<BadIdentity> {};

TEST_P(BadIdentityTest, OneLineAndTheDefaultTheOtherMembersAreTaken) {
    VEMUGameIdentity identity;
    identity.appId = "com.example.ok";
    identity.version = "3.1";
    identity.name = "Ok";
    // Applied last, on top of three valid values, so that exactly one member is bad and the other
    // two show whether they were kept.
    GetParam().spoil(identity);
    EXPECT_FALSE(VEMUManager::setGameIdentity(identity));
    const auto errors = texts(LogChannel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(std::string(kPrefix) + GetParam().line, 0), 0u) << errors[0];

    const VEMUGameIdentity inUse = VEMUManager::gameIdentity();
    // The damaged member is found by its name in the expected line. For "setGameIdentity version
    // is 65 characters long" the version must be the device's, while app id and name stay
    // "com.example.ok" and "Ok". A new row's line must therefore not mention a second member.
    const std::string member = GetParam().line;
    EXPECT_EQ(inUse.appId, member.find("appId") != std::string::npos ? device->app : "com.example.ok");
    EXPECT_EQ(inUse.version, member.find("version") != std::string::npos ? device->version : "3.1");
    // For a bad name only the error line and the other two members are checked, not the name that
    // replaces it.
    if (member.find("name") == std::string::npos) {
        EXPECT_EQ(inUse.name, "Ok");
    }
}

// The lengths lie just past the limit or well known to be refused: 256 characters against 255 for
// the app id, 65 for the version. The newline row covers an app id that would otherwise start a
// log line of its own. The last argument names each test after its row, so row names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BadIdentityTest,
    ::testing::Values(
        BadIdentity{"AppIdTooLong", [](VEMUGameIdentity& i) { i.appId = std::string(256, 'a'); },
                    "setGameIdentity appId is 256 characters long, longer than 255; using the default"},
        BadIdentity{"AppIdWithSpace", [](VEMUGameIdentity& i) { i.appId = "com.example app"; },
                    "setGameIdentity appId holds a character other than"},
        BadIdentity{"AppIdWithNewline", [](VEMUGameIdentity& i) { i.appId = "com.x\nVEMUMSG forged"; },
                    "setGameIdentity appId holds a character other than"},
        BadIdentity{"VersionTooLong", [](VEMUGameIdentity& i) { i.version = std::string(65, '1'); },
                    "setGameIdentity version is 65 characters long"},
        BadIdentity{"NameWithControl", [](VEMUGameIdentity& i) { i.name = "Ok\tGame"; },
                    "setGameIdentity name holds a character other than"}),
    [](const ::testing::TestParamInfo<BadIdentity>& info) { return std::string(info.param.name); });

TEST_F(GameApiTest, AnAppIdOfExactlyTheLimitIsTakenAndIdentityAfterInitIsRefused) {
    VEMUGameIdentity identity;
    // The limit is inclusive: kMaxAppId characters are accepted, and the table above refuses 256.
    identity.appId = std::string(VEMUGameIdentity::kMaxAppId, 'a');
    EXPECT_TRUE(VEMUManager::setGameIdentity(identity));
    ASSERT_TRUE(VEMUManager::init());
    identity.appId = "com.example.late";
    // This app id is valid, so the refusal comes from the time of the call alone. The value set
    // before init() must stay in use, which the next check confirms.
    EXPECT_FALSE(VEMUManager::setGameIdentity(identity));
    EXPECT_EQ(VEMUManager::gameAppId(), std::string(VEMUGameIdentity::kMaxAppId, 'a'));
    EXPECT_TRUE(hasLine(std::string(kPrefix) +
                        "setGameIdentity after VEMUManager init, ignored: set the game's identity before init()"));
}

// ---------------------------------------------------------------- before init

TEST_F(GameApiTest, EveryCallBeforeInitWritesOneLineAndAnswersFalseOrTheDefault) {
    const VEMUManager::HostObject none;
    struct Call {
        const char* line;
        std::function<bool()> call;  // true when the answer is "false or the default"
    };
    // The level calls return nothing, so their lambdas answer true and only the log line tests
    // them. The defaults 3, true, "t" and {1, 2} differ from an empty or zero value, so a getter
    // that ignored its default would be noticed.
    const std::vector<Call> calls = {
        {"isLoadAdvertment levelend_it", [] { return !VEMUManager::isLoadAdvertment("levelend_it"); }},
        {"loadAdvertment reward", [&] { return !VEMUManager::loadAdvertment("reward", none); }},
        {"showAdvertment reward", [&] { return !VEMUManager::showAdvertment("reward", none); }},
        {"showOrLoadAdvertment levelend_it", [&] { return !VEMUManager::showOrLoadAdvertment("levelend_it", none); }},
        {"loadAdvertmentIfNot levelend_it", [&] { return !VEMUManager::loadAdvertmentIfNot("levelend_it", none); }},
        {"showOrLoadAdvertmentByParam levelend_it",
         [&] { return !VEMUManager::showOrLoadAdvertmentByParam("levelend_it", none, 3); }},
        {"levelStart 3", [&] { VEMUManager::levelStart(none, "3", 3, std::string("0")); return true; }},
        {"levelSuccess 3",
         [&] { VEMUManager::levelSuccess(none, std::string("3"), 3, std::nullopt, std::string("0"), true); return true; }},
        {"levelFailure 3",
         [&] { VEMUManager::levelFailure(none, std::string("3"), 3, std::nullopt, std::string("0"), true); return true; }},
        {"getConfigInt lives", [] { return VEMUManager::getConfigInt("lives", 3) == 3; }},
        {"getConfigBool night", [] { return VEMUManager::getConfigBool("night", true); }},
        {"getConfigString title", [] { return VEMUManager::getConfigString("title", "t") == "t"; }},
        {"getConfigJson table", [] { return VEMUManager::getConfigJson("table", {1, 2}) == platform::JsonValue{1, 2}; }},
    };
    for (const Call& c : calls) {
        // Cleared for each call, so that the comparison below sees this call's lines alone and a
        // second line fails it.
        capture->clear();
        EXPECT_TRUE(c.call()) << c.line;
        EXPECT_EQ(texts(), (std::vector<std::string>{std::string(kPrefix) + c.line +
                                                     " before VEMUManager init, call VEMUManager::init() first"}));
    }
    EXPECT_TRUE(native->calls.empty()) << "nothing reported before the start-up";
}

// ---------------------------------------------------------------- typed values

TEST_F(GameApiTest, TypedValuesTakeTheirTypeAndGiveTheDefaultWithOneLineForAnother) {
    // The document must be in place before init(), as that is when it is read. The values include
    // near misses: a number and a boolean written as strings, an integer too big for int, a
    // fraction and a null.
    writeStreaming("gbcfg.json", R"({"channel":"c","lives":5,"livesText":"7","big":12345678901,"ratio":2.5,
        "night":true,"nightText":"false","title":"Marbles","table":{"a":[1,2]},"nothing":null,"word":"many"})");
    ASSERT_TRUE(VEMUManager::init());
    // Drops the start-up lines, so only those of the getters remain.
    capture->clear();

    struct Case {
        std::function<bool()> check;
        const char* warning;  // the one warning line, or nullptr for none
    };
    using M = VEMUManager;
    // Strings that spell a value are converted: "7" reads as 7 and "false" as false. An absent
    // member or a null gives the default silently, while a value of another type gives it with a
    // warning. 12345678901 is an integer but lies above 2147483647, so it has its own wording. No
    // conversion goes the other way: the number 5 is neither a boolean nor a string.
    const std::vector<Case> cases = {
        {[] { return M::getConfigInt("lives", 0) == 5; }, nullptr},
        {[] { return M::getConfigInt("livesText", 0) == 7; }, nullptr},
        {[] { return M::getConfigInt("absent", 9) == 9; }, nullptr},
        {[] { return M::getConfigInt("nothing", 9) == 9; }, nullptr},
        {[] { return M::getConfigInt("big", 9) == 9; }, "getConfigInt big is number, not an integer in int range; using the default 9"},
        {[] { return M::getConfigInt("ratio", 9) == 9; }, "getConfigInt ratio is number, not an integer; using the default 9"},
        {[] { return M::getConfigInt("word", 9) == 9; }, "getConfigInt word is string, not an integer; using the default 9"},
        {[] { return M::getConfigInt("night", 9) == 9; }, "getConfigInt night is boolean, not an integer; using the default 9"},
        {[] { return M::getConfigBool("night", false); }, nullptr},
        {[] { return !M::getConfigBool("nightText", true); }, nullptr},
        {[] { return M::getConfigBool("lives", true); }, "getConfigBool lives is number, not a boolean; using the default True"},
        {[] { return M::getConfigString("title", "") == "Marbles"; }, nullptr},
        {[] { return M::getConfigString("lives", "x") == "x"; }, "getConfigString lives is number, not a string; using the default \"x\""},
        {[] { return M::getConfigString("table", "x") == "x"; }, "getConfigString table is object, not a string; using the default \"x\""},
        {[] { return M::getConfigJson("table")["a"][1] == 2; }, nullptr},
        {[] { return M::getConfigJson("absent", {{"k", 1}})["k"] == 1; }, nullptr},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        capture->clear();
        EXPECT_TRUE(cases[i].check()) << "case " << i;
        const std::vector<std::string> expected =
            cases[i].warning ? std::vector<std::string>{std::string(kPrefix) + cases[i].warning} : std::vector<std::string>{};
        EXPECT_EQ(texts(LogChannel::Warning), expected) << "case " << i;
        // The count covers all channels, so a line outside the warning channel also fails the
        // case.
        EXPECT_EQ(texts().size(), expected.size()) << "case " << i;
    }
}

TEST_F(GameApiTest, TheSdkVersionIsThePackagesVersion) {
    EXPECT_STREQ(VEMUManager::sdkVersion(), DOM_TEST_PROJECT_VERSION);
    // The three numbers joined with dots must spell the string macro, so a version change has to
    // touch both forms.
    EXPECT_EQ(std::to_string(VEMU_SDK_VERSION_MAJOR) + "." + std::to_string(VEMU_SDK_VERSION_MINOR) + "." +
                  std::to_string(VEMU_SDK_VERSION_PATCH),
              VEMU_SDK_VERSION);
}

}  // namespace
