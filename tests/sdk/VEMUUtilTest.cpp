/*
 * Covers the SDK helpers for logging, optional texts, preferences, reading bundled text,
 * downloading and filling labels. Most tests call a helper and compare both its result and the log
 * lines it leaves, since a missing resource is logged while a missing shipped file is not.
 * Downloads are sequences that a world has to step, and they run against a loopback server. Text
 * files are written through the fixture before the helper that reads them is called.
 */
#include "SdkFixture.h"

#include "engine/UI.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUUtil.h"

using namespace sdktest;
using platform::LogChannel;

namespace {

class VEMUUtilTest : public SdkTest {};

struct LevelCase {
    const char* name;
    int level;
    LogChannel channel;
};

TEST_F(VEMUUtilTest, LogLineGoesToTheChannelOfItsLevel) {
    // Only the warning and error levels have a channel of their own. Everything else, including
    // the unknown levels 4, 0 and -3, ends up in the ordinary one and is not dropped.
    const LevelCase cases[] = {
        {"debug", VEMUUtil::LOG_TYPE_DEBUG, LogChannel::Ordinary},
        {"warning", VEMUUtil::LOG_TYPE_WARNING, LogChannel::Warning},
        {"error", VEMUUtil::LOG_TYPE_ERROR, LogChannel::Error},
        {"info", VEMUUtil::LOG_TYPE_INFO, LogChannel::Ordinary},
        {"no level 4", 4, LogChannel::Ordinary},
        {"zero", 0, LogChannel::Ordinary},
        {"negative", -3, LogChannel::Ordinary},
    };
    for (const auto& c : cases) {
        capture->clear();
        VEMUUtil::VEMULog(c.level, VEMUUtil::TAG, "the message");
        auto got = lines();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].channel, c.channel) << c.name;
        EXPECT_EQ(got[0].text, "VEMUMSG VEMUUtil the message") << c.name;
    }
}

TEST_F(VEMUUtilTest, LogLineKeepsBothSpacesWhenTagOrMessageIsMissing) {
    VEMUUtil::VEMULog(1, "", "");
    VEMUUtil::VEMULog(1, "T", VEMUUtil::text(std::nullopt));
    // The line is the prefix, a space, the tag, a space and the message. With both parts empty the
    // two spaces remain, and with tag "T" alone the line ends in a space.
    EXPECT_EQ(texts(), (std::vector<std::string>{"VEMUMSG  ", "VEMUMSG T "}));
}

TEST_F(VEMUUtilTest, MessagePiecesSpellBooleansAndNone) {
    // Log text spells booleans with a capital, unlike configuration values, which read back as
    // "true".
    EXPECT_STREQ(VEMUUtil::boolText(true), "True");
    EXPECT_STREQ(VEMUUtil::boolText(false), "False");
    EXPECT_EQ(VEMUUtil::text(std::nullopt), "");
    EXPECT_TRUE(VEMUUtil::isNullorEmptyString(std::nullopt));
    EXPECT_TRUE(VEMUUtil::isNullorEmptyString(std::string()));
    // A single space counts as content; nothing is trimmed before the check.
    EXPECT_FALSE(VEMUUtil::isNullorEmptyString(std::string(" ")));
}

TEST_F(VEMUUtilTest, RunCountReadsZeroOnAFreshStoreAndForStoredNegatives) {
    EXPECT_EQ(VEMUUtil::AppRunCount(), 0);
    // Written directly to the store, since the point is how a bad stored value is read: -7 comes
    // back as 0.
    prefs->setInt("appruncount", -7);
    EXPECT_EQ(VEMUUtil::AppRunCount(), 0);
    // The same name stores when given a number and reads when given none. The check on the store
    // shows that it uses the "appruncount" key.
    VEMUUtil::AppRunCount(3);
    EXPECT_EQ(VEMUUtil::AppRunCount(), 3);
    EXPECT_EQ(prefs->getInt("appruncount", 0), 3);
}

TEST_F(VEMUUtilTest, PreferencesRoundTripAndAbsentKeysReadAsDefaults) {
    // An absent number reads as -1, so a stored -1 looks the same as no entry. An absent string
    // can be told apart because it has no value.
    EXPECT_EQ(VEMUUtil::getPreferenceInt("never"), -1);
    EXPECT_FALSE(VEMUUtil::getPreferenceString("never").has_value());

    VEMUUtil::setPreferenceInt("n", 12);
    VEMUUtil::setPreferenceString("s", "text");
    EXPECT_EQ(VEMUUtil::getPreferenceInt("n"), 12);
    EXPECT_EQ(VEMUUtil::getPreferenceString("s"), "text");

    VEMUUtil::delPreference("n");
    EXPECT_EQ(VEMUUtil::getPreferenceInt("n"), -1);
}

TEST_F(VEMUUtilTest, DeviceIdComesFromThePlatform) { EXPECT_EQ(VEMUUtil::DeviceID(), "device-1234"); }

TEST_F(VEMUUtilTest, MissingOrEmptyResourceLogsTheErrorLineAndReadsNone) {
    EXPECT_FALSE(VEMUUtil::getStringFromAssets("localizations/string").has_value());
    // A file that exists but is empty is handled like one that does not: no value and the same
    // error line, with the name given and ".*" for the extension.
    writeResource("localizations/empty.txt", "");
    EXPECT_FALSE(VEMUUtil::getStringFromAssets("localizations/empty").has_value());
    EXPECT_EQ(texts(LogChannel::Error),
              (std::vector<std::string>{
                  "VEMUMSG VEMUUtil Read Local Config file failed, confirm Resources/localizations/string.* is exist.",
                  "VEMUMSG VEMUUtil Read Local Config file failed, confirm Resources/localizations/empty.* is exist."}));
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(VEMUUtilTest, ResourceIsFoundByNameWithoutExtension) {
    // The file has an extension and the name asked for does not. The text must come back
    // unchanged, with its non-ASCII characters and final newline.
    writeResource("localizations/string.txt", "level|Level|关卡\n");
    EXPECT_EQ(VEMUUtil::getStringFromAssets("localizations/string"), "level|Level|关卡\n");
    EXPECT_TRUE(lines().empty());
}

TEST_F(VEMUUtilTest, ShippedFileIsReadWholeAndAMissingOneIsSilentNone) {
    writeStreaming("gbcfg.json", "{\"appname\": \"多米诺\"}\n");
    EXPECT_EQ(VEMUUtil::getStringFromStreamingAssets("gbcfg.json"), "{\"appname\": \"多米诺\"}\n");
    // Unlike a missing resource, a missing shipped file leaves no log line, as the next check
    // shows.
    EXPECT_TRUE(VEMUUtil::isNullorEmptyString(VEMUUtil::getStringFromStreamingAssets("adcfg.json")));
    EXPECT_TRUE(lines().empty());
}

TEST_F(VEMUUtilTest, ShippedFilesBehindAUrlAreFetchedSynchronously) {
    // Where the shipped files live inside a package, their folder is a URL.
    class UrlFiles : public platform::Files {
    public:
        explicit UrlFiles(std::string base) : m_base(std::move(base)) {}
        std::string streamingAssetsPath() const override { return m_base; }
        // These two folders do not exist, so the text can only have come from the URL.
        std::string resourcesPath() const override { return "/nonexistent"; }
        std::string persistentDataPath() const override { return "/nonexistent"; }

    private:
        std::string m_base;
    };
    LoopbackServer server;
    // The route is the URL base "/streaming" plus the file name, which is the address the helper
    // is expected to put together.
    server.routes().Get("/streaming/gbcfg.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"channel\":\"c\"}", "application/json");
    });
    server.start();
    // Replaces the file service for the code under test; the service container owns the new
    // object.
    platform::Services::current().files = std::make_unique<UrlFiles>(server.url("/streaming"));

    // The text is returned by the call itself, with no world stepping a sequence, so the fetch
    // blocks until the answer is there.
    EXPECT_EQ(VEMUUtil::getStringFromStreamingAssets("gbcfg.json"), "{\"channel\":\"c\"}");
    EXPECT_TRUE(VEMUUtil::isNullorEmptyString(VEMUUtil::getStringFromStreamingAssets("missing.json")));
}

// ---- netRequest against a loopback server

class NetRequestTest : public SdkTest {
protected:
    NetRequestTest() {
        server.routes().Get("/file.bin", [](const httplib::Request&, httplib::Response& res) {
            // The explicit length carries the body past its zero byte; built from the pointer
            // alone, the string would end after "bin". A download that treats the body as C text
            // would therefore fail.
            res.set_content(std::string("bin\0ary body", 11), "application/octet-stream");
        });
        server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            // The error answer has a body on purpose: it must not end up in the target file.
            res.set_content("not here", "text/plain");
        });
        server.start();
    }
    std::string readAll(const std::filesystem::path& path) {
        // Binary mode and the stream buffer iterator keep every byte, including whitespace and
        // zeros. A file that cannot be opened reads as empty text.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void download(const std::string& url, const std::string& path) {
        // netRequest returns a sequence that makes progress only when the world steps it, so it is
        // started here and then run until it ends. The check after it catches a download that is
        // still waiting.
        world.sequences().start(VEMUUtil::netRequest(url, path));
        runSequences(world);
        ASSERT_EQ(world.sequences().running(), 0u) << "the download did not end";
    }

    // Declared before the world, so it is destroyed after it, and the server outlives any sequence
    // the world still holds.
    LoopbackServer server;
    engine::World world;
};

TEST_F(NetRequestTest, SuccessWritesTheBodyToTheFileAsPassed) {
    auto path = (root / "data" / "out.bin").string();
    std::string url = server.url("/file.bin");
    download(url, path);

    EXPECT_EQ(readAll(path), std::string("bin\0ary body", 11));
    // The four lines mark the stages in order: request, answer, saving, end. The save line appears
    // only on success.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "VEMUMSG VEMUUtil Download url " + url,
                           "VEMUMSG VEMUUtil Download url " + url + " return ",
                           "VEMUMSG VEMUUtil Download file save file " + path,
                           "VEMUMSG VEMUUtil Download file return call",
                       }));
}

TEST_F(NetRequestTest, HttpErrorWritesNoFileAndKeepsAnExistingOne) {
    auto fresh = (root / "data" / "fresh.bin").string();
    auto existing = root / "data" / "existing.bin";
    writeFile(existing, "old contents");
    std::string url = server.url("/missing");

    download(url, fresh);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    auto all = texts();
    // Still four lines, because the error line takes the place of the save line. The "return" and
    // the final line are logged whether or not the request worked.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1], "VEMUMSG VEMUUtil Download url " + url + " return ");
    EXPECT_EQ(all[2].rfind("VEMUMSG VEMUUtil QuelraNetLoader netRequest error ", 0), 0u) << all[2];
    EXPECT_NE(all[2].find("404"), std::string::npos) << all[2];
    EXPECT_EQ(all[3], "VEMUMSG VEMUUtil Download file return call");
    EXPECT_EQ(texts(LogChannel::Error).size(), 1u);

    // Same failed address, but the target now exists: its old contents must stay, so the file may
    // not be opened for writing before the answer is known to be good.
    download(url, existing.string());
    EXPECT_EQ(readAll(existing), "old contents");
}

TEST_F(NetRequestTest, NetworkErrorLogsTheErrorLine) {
    std::string url = server.url("/file.bin");
    // The address is taken while the server is up, then nothing answers on it. This gives a
    // connection failure with no HTTP status, a different path from the 404 above.
    server.stop();
    auto path = (root / "data" / "never.bin").string();
    download(url, path);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(texts(LogChannel::Error).size(), 1u);
    EXPECT_EQ(texts(LogChannel::Error)[0].rfind("VEMUMSG VEMUUtil QuelraNetLoader netRequest error ", 0), 0u);
    // The closing line comes even when no answer arrived.
    EXPECT_EQ(texts().back(), "VEMUMSG VEMUUtil Download file return call");
}

// ---- setString

TEST_F(VEMUUtilTest, SetStringFillsEveryLiveLabelAndIgnoresAnAbsentList) {
    writeResource("localizations/string.txt", "level|Level|关卡\nopps|Oops|哎呀\n");
    engine::World world;
    auto& a = world.createObject("A").addComponent<engine::UIText>();
    auto& b = world.createObject("B").addComponent<engine::UIText>();
    auto& gone = world.createObject("Gone");
    // The reference is taken while the label still exists and then outlives it, which is how a
    // list of labels can come to hold a dead entry.
    engine::Ref<engine::UIText> goneLabel(&gone.addComponent<engine::UIText>());
    world.destroyImmediate(gone);

    // A missing list is accepted and leaves the labels alone, so the text is still empty.
    VEMUUtil::setString(nullptr);
    EXPECT_EQ(a.text, "");

    VEMUUtil::LabelIds ids{{engine::Ref<engine::UIText>(&a), "level"},
                           {engine::Ref<engine::UIText>(&b), "opps"},
                           {goneLabel, "level"}};
    // The list has two live labels and one dead entry. The dead one must be skipped without being
    // touched, and each live one gets the text for its own key.
    VEMUUtil::setString(ids);
    EXPECT_EQ(a.text, "Level");
    EXPECT_EQ(b.text, "Oops");
}

}  // namespace
