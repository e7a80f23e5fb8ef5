/*
 * Exercises the SDK manager's static state: loading the configuration document, the request form
 * built from it, the calls passed to the native bridge, and the choice of server base address. A
 * document goes in through readGbConfig, which fills the named fields and a table that
 * getGBConfigString reads as text. Because the state is static, each test depends on starting from
 * fresh values, and cases run in a loop must reset it themselves. Captured log lines are compared
 * as well, so their wording and number are part of what is checked.
 */
#include "SdkFixture.h"

#include <cstdlib>

#include "sdk/VEMUManager.h"
#include "sdk/VEMUUtil.h"

using namespace sdktest;
using platform::LogChannel;

namespace {

class VEMUManagerTest : public SdkTest {};

// The fresh texts are present but empty: an empty optional would not equal "". That differs from
// the state after a document that lacks the field, where m_appname has no value at all.
TEST_F(VEMUManagerTest, FreshStateIsEmptyTextsAndFalseFlags) {
    EXPECT_EQ(VEMUManager::m_appname, "");
    EXPECT_EQ(VEMUManager::m_appdesc, "");
    EXPECT_EQ(VEMUManager::channel(), "");
    EXPECT_FALSE(VEMUManager::ifDebug());
    EXPECT_FALSE(VEMUManager::ifLocal());
    EXPECT_FALSE(VEMUManager::m_ifInit);
    EXPECT_FALSE(VEMUManager::isUnityMode);
    EXPECT_EQ(VEMUManager::m_adManager, nullptr);
    EXPECT_EQ(VEMUManager::javaClassName, "com.dravix.olumen.DRXInterfManager");
    EXPECT_FALSE(VEMUManager::getGBConfigString("channel").has_value());
}

TEST_F(VEMUManagerTest, ReadGbConfigTakesTheDocumentsValues) {
    // The document mixes strings, booleans, a whole number and a fraction so that the conversion
    // to text is covered for each kind.
    const std::string doc =
        R"({"appname":"Dominoes","appdesc":"desc","channel":"ch1","debug":true,"uselocal":true,)"
        R"("advertparam_levelend_it_levelinterval":3,"other":1.5})";
    EXPECT_TRUE(VEMUManager::readGbConfig(doc));
    EXPECT_EQ(VEMUManager::m_appname, "Dominoes");
    EXPECT_EQ(VEMUManager::m_appdesc, "desc");
    EXPECT_EQ(VEMUManager::channel(), "ch1");
    EXPECT_TRUE(VEMUManager::ifDebug());
    EXPECT_TRUE(VEMUManager::ifLocal());
    // The table gives every value back as text whatever its JSON type: 3 reads as "3", true as
    // "true" and 1.5 as "1.5".
    EXPECT_EQ(VEMUManager::getGBConfigString("advertparam_levelend_it_levelinterval"), "3");
    EXPECT_EQ(VEMUManager::getGBConfigString("debug"), "true");
    EXPECT_EQ(VEMUManager::getGBConfigString("other"), "1.5");
    EXPECT_FALSE(VEMUManager::getGBConfigString("absent").has_value());
    EXPECT_EQ(texts(), (std::vector<std::string>{"VEMUMSG VEMUManager adver read gbcfg " + doc}));
}

TEST_F(VEMUManagerTest, LaterDocumentKeepsFlagsItLacksAndClearsTextsItLacks) {
    ASSERT_TRUE(VEMUManager::readGbConfig(R"({"appname":"A","appdesc":"D","channel":"c","debug":true,"uselocal":true})"));
    // Flags and texts follow different rules here. The missing "debug" and "uselocal" stay true
    // from the first document, while the missing "appname" and "appdesc" lose their values.
    ASSERT_TRUE(VEMUManager::readGbConfig(R"({"channel":"c2","base":null})"));
    EXPECT_TRUE(VEMUManager::ifDebug());
    EXPECT_TRUE(VEMUManager::ifLocal());
    EXPECT_FALSE(VEMUManager::m_appname.has_value());
    EXPECT_FALSE(VEMUManager::m_appdesc.has_value());
    EXPECT_EQ(VEMUManager::channel(), "c2");
    // A JSON null counts as no value, the same as a key that is not in the document.
    EXPECT_FALSE(VEMUManager::getGBConfigString("base").has_value());

    // Only an explicit false turns a flag off. "uselocal" is still true from the first document,
    // two reads earlier.
    ASSERT_TRUE(VEMUManager::readGbConfig(R"({"debug":false})"));
    EXPECT_FALSE(VEMUManager::ifDebug());
    EXPECT_TRUE(VEMUManager::ifLocal());
}

TEST_F(VEMUManagerTest, NoneOrEmptyTextChangesNothing) {
    ASSERT_TRUE(VEMUManager::readGbConfig(R"({"appname":"A","channel":"c","debug":true})"));
    // Drops the line logged by the successful read, so that the final check sees only the two
    // reads without text.
    capture->clear();
    EXPECT_FALSE(VEMUManager::readGbConfig(std::nullopt));
    EXPECT_FALSE(VEMUManager::readGbConfig(std::string()));
    EXPECT_EQ(VEMUManager::m_appname, "A");
    EXPECT_EQ(VEMUManager::getGBConfigString("channel"), "c");
    EXPECT_TRUE(VEMUManager::ifDebug());
    // The read is logged before the text is found to be unusable, with nothing after the last
    // space. Both calls log the same line and no error, since none and empty text are treated as
    // an ordinary absence.
    EXPECT_EQ(texts(), (std::vector<std::string>{"VEMUMSG VEMUManager adver read gbcfg ",
                                                 "VEMUMSG VEMUManager adver read gbcfg "}));
}

TEST_F(VEMUManagerTest, TextThatIsNotAJsonObjectLogsOneErrorAndChangesNothing) {
    ASSERT_TRUE(VEMUManager::readGbConfig(R"({"appname":"A","appdesc":"D","channel":"c","debug":true})"));
    // Covers text that does not parse, a truncated object, and valid JSON whose top level is an
    // array, number, string or null. Only an object is accepted.
    const char* bad[] = {"not json", "[1,2]", "42", "\"text\"", "{\"appname\":", "null"};
    for (const char* text : bad) {
        capture->clear();
        EXPECT_FALSE(VEMUManager::readGbConfig(std::string(text))) << text;
        auto errors = texts(LogChannel::Error);
        ASSERT_EQ(errors.size(), 1u) << text;
        // rfind with position 0 can match only at the start, so a result of 0 means the line
        // begins with this prefix. Whatever follows it is left open.
        EXPECT_EQ(errors[0].rfind("VEMUMSG VEMUManager adver read gbcfg failed", 0), 0u) << errors[0];
        EXPECT_EQ(VEMUManager::m_appname, "A") << text;
        EXPECT_EQ(VEMUManager::m_appdesc, "D") << text;
        EXPECT_EQ(VEMUManager::channel(), "c") << text;
        EXPECT_TRUE(VEMUManager::ifDebug()) << text;
        // The lookup table must survive a failed read too, not just the named fields checked
        // above.
        EXPECT_EQ(VEMUManager::getGBConfigString("appname"), "A") << text;
    }
}

// ---- request form

struct FormCase {
    const char* name;
    const char* document;  // nullptr: no document read
    // Passed straight to the form builder, so it need not match the document: the "no base id"
    // case loads channel "x", passes "ch" and expects "ch".
    VEMUString channel;
    // Expected package_name: the document's base_application_id if it has a value, even an empty
    // one, otherwise the application's own id. A null id falls back like a missing one.
    const char* packageName;
};

TEST_F(VEMUManagerTest, RequestFormHasItsFourFieldsInOrder) {
    const FormCase cases[] = {
        {"no document", nullptr, std::string("ch"), "com.example.app"},
        {"no base id", R"({"channel":"x"})", std::string("ch"), "com.example.app"},
        {"base id", R"({"base_application_id":"com.base.id"})", std::string("ch"), "com.base.id"},
        {"empty base id is a value", R"({"base_application_id":""})", std::string("ch"), ""},
        {"null base id", R"({"base_application_id":null})", std::string("ch"), "com.example.app"},
        {"no channel", nullptr, std::nullopt, "com.example.app"},
    };
    for (const auto& c : cases) {
        // Cases without a document expect untouched state, so whatever an earlier case loaded has
        // to go first, whatever order the cases stand in.
        VEMUManager::resetForTests();
        if (c.document) {
            ASSERT_TRUE(VEMUManager::readGbConfig(std::string(c.document))) << c.name;
        }
        // Reading the document logs a line of its own; after this only the form builder's line is
        // left to compare.
        capture->clear();
        platform::Form form = VEMUUtil::getWebRequestParam(c.channel);
        // A none channel turns into empty text. The form still has its "channel" field, and the
        // log line ends with a space after "channel".
        std::string channel = VEMUUtil::text(c.channel);
        platform::Form expected{{"did", "device-1234"},
                                {"package_name", c.packageName},
                                {"channel", channel},
                                {"os", "Android"}};
        EXPECT_EQ(form, expected) << c.name;
        EXPECT_EQ(texts(), (std::vector<std::string>{"VEMUMSG VEMUUtil getWebRequestParam did device-1234 package_name " +
                                                     std::string(c.packageName) + " channel " + channel}))
            << c.name;
    }
}

// ---- native calls of the facade

TEST_F(VEMUManagerTest, FacadeNativeCallsCarryTheirArgumentsInOrder) {
    VEMUManager::shareString(std::string("Subject"), std::nullopt);
    VEMUManager::mailString(std::string("help@example.com"), std::string("Feedback"), std::nullopt);
    VEMUManager::CallQuit(std::string("AdsManager"));
    VEMUManager::setAppRunCount(4);

    // An assertion and not an expectation, because the checks below index the first four calls.
    ASSERT_EQ(native->calls.size(), 4u);
    for (const auto& call : native->calls) EXPECT_EQ(call.className, "com.dravix.olumen.DRXInterfManager");
    EXPECT_EQ(native->calls[0].method, "shareString");
    // The leading "null" is an argument the facade adds in front of the caller's own. The last one
    // is the none body, which travels as a null and not as empty text.
    EXPECT_EQ(argTexts(native->calls[0].args), (std::vector<std::string>{"null", "Subject", "null"}));
    EXPECT_EQ(native->calls[1].method, "mailString");
    EXPECT_EQ(argTexts(native->calls[1].args),
              (std::vector<std::string>{"null", "help@example.com", "Feedback", "null"}));
    EXPECT_EQ(native->calls[2].method, "Quit");
    EXPECT_EQ(argTexts(native->calls[2].args), (std::vector<std::string>{"AdsManager"}));
    EXPECT_EQ(native->calls[3].method, "setAppRunCount");
    // argTexts writes a number with a leading "#", so the integer 4 cannot pass for the text "4".
    EXPECT_EQ(argTexts(native->calls[3].args), (std::vector<std::string>{"#4"}));

    // Share and mail log (the address never); quit and run count do not.
    EXPECT_EQ(texts(), (std::vector<std::string>{"VEMUMSG VEMUManager adver shareString subject Subject body ",
                                                 "VEMUMSG VEMUManager adver mailString subject Feedback body "}));
}

TEST_F(VEMUManagerTest, NativeHandleIsMadeOnceFromTheClassName) {
    // The class name is read when the first native call creates the handle. The later change has
    // no effect on the second call, so a different name has to be set before any native call is
    // made.
    VEMUManager::javaClassName = "com.other.Native";
    VEMUManager::setAppRunCount(1);
    VEMUManager::javaClassName = "changed.later";
    VEMUManager::setAppRunCount(2);
    ASSERT_EQ(native->calls.size(), 2u);
    EXPECT_EQ(native->calls[1].className, "com.other.Native");
}

// ---- configuration server base address

class ServerUrlTest : public VEMUManagerTest {
protected:
    // Takes the variable out of the environment for the length of the test; otherwise a value set
    // on the developer's machine would hide the build setting.
    ServerUrlTest() {
        if (const char* env = std::getenv("DOMINOES_CONFIG_SERVER")) saved = env;
        ::unsetenv("DOMINOES_CONFIG_SERVER");
    }
    ~ServerUrlTest() override {
        // The optional tells "was not set" from "was set to empty text", so both states are put
        // back as they were found.
        if (saved) {
            ::setenv("DOMINOES_CONFIG_SERVER", saved->c_str(), 1);
        } else {
            ::unsetenv("DOMINOES_CONFIG_SERVER");
        }
    }
    std::optional<std::string> saved;
};

TEST_F(ServerUrlTest, OverrideBeatsEnvironmentBeatsBuildSetting) {
    // Read while there is neither an override nor a variable, so this is the build setting that
    // later steps must fall back to.
    const std::string built = VEMUManager::serverBaseUrl();
    EXPECT_EQ(built.rfind("http", 0), 0u) << built;
    EXPECT_NE(built.back(), '/');

    ::setenv("DOMINOES_CONFIG_SERVER", "http://127.0.0.1:8080/", 1);
    // The trailing slash of the configured value is cut off, which matches the form the build
    // setting has.
    EXPECT_EQ(VEMUManager::serverBaseUrl(), "http://127.0.0.1:8080");

    // The variable is still set at this point, so the result shows the override winning over it
    // and not just over the build setting.
    VEMUManager::setServerBaseUrlOverride(std::string("https://staging.example"));
    EXPECT_EQ(VEMUManager::serverBaseUrl(), "https://staging.example");

    // Passing none removes the override. The variable goes as well, which leaves the build setting
    // as the only source.
    VEMUManager::setServerBaseUrlOverride(std::nullopt);
    ::unsetenv("DOMINOES_CONFIG_SERVER");
    EXPECT_EQ(VEMUManager::serverBaseUrl(), built);
    EXPECT_TRUE(lines().empty());
}

TEST_F(ServerUrlTest, NonHttpOverrideIsRefusedWithAnErrorLine) {
    const std::string built = VEMUManager::serverBaseUrl();
    VEMUManager::setServerBaseUrlOverride(std::string("file:///etc/passwd"));
    EXPECT_EQ(VEMUManager::serverBaseUrl(), built);
    // A refused address is not an exception or an empty result: the next source is used and one
    // error line is logged.
    EXPECT_EQ(texts(LogChannel::Error).size(), 1u);

    // The override is dropped first so that the second refusal comes from the variable. The log is
    // not cleared in between, hence a total of 2.
    VEMUManager::setServerBaseUrlOverride(std::nullopt);
    ::setenv("DOMINOES_CONFIG_SERVER", "ftp://host", 1);
    EXPECT_EQ(VEMUManager::serverBaseUrl(), built);
    EXPECT_EQ(texts(LogChannel::Error).size(), 2u);
}

TEST_F(VEMUManagerTest, FeedbackAddressIsAMailAddress) {
    EXPECT_NE(VEMUManager::feedbackMailAddress().find('@'), std::string::npos);
}

}  // namespace

namespace {

TEST_F(VEMUManagerTest, ShippedDocumentIsAppliedWithItsPolicyParameters) {
    std::ifstream in(std::string(DOM_SOURCE_DIR) + "/assets/streaming/gbcfg.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // A missing file would leave the text empty, which readGbConfig rejects, so this also stops
    // the test when the path is wrong.
    ASSERT_TRUE(VEMUManager::readGbConfig(text));
    EXPECT_FALSE(VEMUUtil::isNullorEmptyString(VEMUManager::m_appname));
    EXPECT_FALSE(VEMUUtil::isNullorEmptyString(VEMUManager::m_appdesc));
    EXPECT_FALSE(VEMUUtil::isNullorEmptyString(VEMUManager::channel()));
    // Flags start out false, so this fails only if the shipped document switches debug on.
    EXPECT_FALSE(VEMUManager::ifDebug());
    for (const char* suffix : {"lowerlevel", "levelinterval", "levelcoolingtime"}) {
        VEMUString value = VEMUManager::getGBConfigString(std::string("advertparam_levelend_it_") + suffix);
        ASSERT_TRUE(value.has_value()) << suffix;
        // npos means there is no character other than a digit, so a sign or a decimal point in a
        // shipped value fails here.
        EXPECT_EQ(value->find_first_not_of("0123456789"), std::string::npos) << suffix << ": " << *value;
    }
}

}  // namespace
