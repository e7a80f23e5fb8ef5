// The browser's platform services against their contracts, run as a
// WebAssembly program in headless Chromium (tests/web/browser_test.py serves
// it with a test server whose address comes in the page's query).
// HTTP waits yield to the browser between polls (Asyncify's emscripten_sleep).
#include <emscripten.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/ads/CallbackThread.h"
#include "platform/web/Web.h"

// clang-format off
EM_JS(char*, test_query, (const char* name), {
    const base = new URLSearchParams(window.location.search).get(UTF8ToString(name)) || "";
    const size = lengthBytesUTF8(base) + 1;
    const out = _malloc(size);
    stringToUTF8(base, out, size);
    return out;
});
// Writes to localStorage directly, past the preferences store, so that a test can plant values of
// any form. The arguments arrive as addresses in WebAssembly memory and have to be converted to
// JavaScript strings first.
EM_JS(void, test_storage_put, (const char* key, const char* value), {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
});
// Empties the storage of the whole origin, not only the keys that begin with "dominoes:".
EM_JS(void, test_storage_clear, (), { window.localStorage.clear(); });
// Returns the calls recorded by the page as JSON text in a malloc'd buffer that the caller must
// free, which taken() does. The extra byte is for the terminating zero, which lengthBytesUTF8 does
// not count.
EM_JS(char*, test_native_calls, (), {
    const text = JSON.stringify(window.dominoesNative.calls);
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// Leaves the result on the window object, where code outside the WebAssembly program can read it.
EM_JS(void, test_finished, (int status), { window.platformTestStatus = status; });
// clang-format on

namespace {

// Takes ownership of a buffer made by the EM_JS functions above: copies it, then frees it. Null
// gives an empty string. The pointer must not be used afterwards.
std::string taken(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// Keeps the text of each log line and drops the channel, so that tests can count warnings or
// require that there were none.
class Lines : public platform::LogSink {
public:
    void write(platform::LogChannel, const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// Gives each test an empty storage and a log of its own. localStorage outlives a fixture object,
// so without the clearing one test would read the keys of the one before.
struct LoggedTest : ::testing::Test {
    void SetUp() override {
        test_storage_clear();
        log.addSink(lines);
    }
    platform::Log log;
    std::shared_ptr<Lines> lines = std::make_shared<Lines>();
};

using WebPreferencesTest = LoggedTest;

TEST_F(WebPreferencesTest, OneFlatNameSpaceWhereTheLastWriteDecidesTheType) {
    auto prefs = platform::openWebPreferences(log);
    prefs->setString("level", "3");
    EXPECT_EQ(prefs->getString("level"), "3");
    // Reading a string entry as a number gives the caller's default; the text "3" is not
    // converted.
    EXPECT_EQ(prefs->getInt("level", -1), -1);
    // This is 2^53 + 1. A store that passed it through a JavaScript number would return
    // 9007199254740992.
    prefs->setInt("level", 9007199254740993);  // beyond a double's integers
    EXPECT_EQ(prefs->getInt("level", -1), 9007199254740993);
    EXPECT_EQ(prefs->getString("level"), std::nullopt);
    prefs->setString("empty", "");
    // An empty string is a stored value and must differ from nullopt, which means absent.
    EXPECT_EQ(prefs->getString("empty"), "");
    prefs->setString("text", "多米诺 \"quoted\"\nline");
    EXPECT_EQ(prefs->getString("text"), "多米诺 \"quoted\"\nline");
    prefs->remove("level");
    EXPECT_FALSE(prefs->hasKey("level"));
    EXPECT_EQ(prefs->getInt("level", 7), 7);

    // A second store over the same storage (a reload) reads the same values.
    auto again = platform::openWebPreferences(log);
    EXPECT_EQ(again->getString("text"), "多米诺 \"quoted\"\nline");
    EXPECT_FALSE(again->hasKey("level"));
    // Reading an entry as the other type, as done above, is not a damaged value and must log
    // nothing.
    EXPECT_TRUE(lines->lines.empty());
}

// The bad values lack a type prefix, lack digits, carry extra characters, use an unknown prefix or
// do not fit: 99999999999999999999 is above the largest 64-bit integer, 9223372036854775807.
TEST_F(WebPreferencesTest, StoredValuesOfNeitherFormReadAsAbsentWithOneWarningPerKey) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"plain", "3"}, {"noDigits", "i:"}, {"trailing", "i:12a"}, {"spaced", "i: 12"},
        {"tooBig", "i:99999999999999999999"}, {"unknownType", "f:1.5"}};
    // The prefix is added by hand because the write goes past the store, which is then asked for
    // the bare key.
    for (const auto& [key, value] : bad) test_storage_put(("dominoes:" + key).c_str(), value.c_str());
    auto prefs = platform::openWebPreferences(log);
    for (const auto& [key, value] : bad) {
        EXPECT_FALSE(prefs->hasKey(key)) << key;
        EXPECT_EQ(prefs->getInt(key, 5), 5) << key;
        EXPECT_EQ(prefs->getString(key), std::nullopt) << key;
    }
    // Each of the six keys was read three times, so 18 reads may leave only six lines.
    EXPECT_EQ(lines->lines.size(), bad.size());
    // A write replaces the bad value.
    prefs->setInt("plain", 4);
    EXPECT_EQ(prefs->getInt("plain", 0), 4);
}

// The observer gets the key and a variant, recorded here by its index: 1 for a string, 2 for an
// integer, 0 for a delete. Removing "a" therefore appears as "a=0".
TEST_F(WebPreferencesTest, ObserverSeesEveryWriteAndDelete) {
    auto prefs = platform::openWebPreferences(log);
    std::vector<std::string> seen;
    prefs->setObserver([&](const std::string& key, const platform::Preferences::Value& value) {
        seen.push_back(key + "=" + std::to_string(value.index()));
    });
    prefs->setString("a", "x");
    prefs->setInt("b", 1);
    prefs->remove("a");
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2", "a=0"}));
}

// Adds a fetch client and two server addresses from the page's query. An address missing from the
// query is an empty string, which the first test checks for.
struct HttpTest : LoggedTest {
    std::string base = taken(test_query("server"));
    std::string closed = taken(test_query("closed"));  // nothing listens there
    std::unique_ptr<platform::HttpClient> http = platform::makeFetchHttpClient();

    // A copy: the request (and the result it holds) may be gone once the
    // caller's temporary shared_ptr is.
    platform::HttpResult wait(const std::shared_ptr<platform::HttpRequest>& request) {
        // Polls for about 10 seconds at most (2000 rounds of 5 ms), well beyond the 2000 ms that
        // the slow paths ask for. The sleep hands control to the browser, without which the fetch
        // could not make progress. The second isDone() check avoids a sleep once poll() has
        // finished the request.
        for (int i = 0; i < 2000 && !request->isDone(); ++i) {
            http->poll();
            if (!request->isDone()) emscripten_sleep(5);
        }
        return request->result();
    }
};

// A null path means the address where nothing listens, and a null body means that the body is not
// compared. The error is matched as a prefix, so an empty one matches any text.
struct HttpCase {
    const char* name;
    const char* path;
    platform::HttpOptions options;
    platform::HttpOutcome outcome;
    long status;
    const char* error;  // the start of the error text
    const char* body;
};

TEST_F(HttpTest, OutcomesCapsAndTimeouts) {
    ASSERT_FALSE(base.empty());
    ASSERT_FALSE(closed.empty());
    platform::HttpOptions capped;
    capped.maxBodyBytes = 1000;
    platform::HttpOptions slowConnect;
    slowConnect.connectTimeoutMs = 300;
    platform::HttpOptions slowTotal;
    slowTotal.totalTimeoutMs = 500;
    platform::HttpOptions noRedirects;
    noRedirects.followRedirects = false;
    using O = platform::HttpOutcome;
    // The status shows how far a request got. A body over the cap or too slow has already
    // delivered its 200, while missing headers or no server leave 0. The cap is inclusive: 1000
    // bytes pass and 1001 fail.
    const std::vector<HttpCase> cases = {
        {"ok", "/ok", {}, O::Success, 200, "", "fine"},
        {"not found", "/missing", {}, O::HttpError, 404, "HTTP/1.1 404 Not Found", nullptr},
        {"at the cap", "/big?n=1000", capped, O::Success, 200, "", nullptr},
        {"over the cap", "/big?n=1001", capped, O::NetworkError, 200, "Response body larger than the limit of 1000 bytes", nullptr},
        {"no headers in time", "/slow-headers?ms=2000", slowConnect, O::NetworkError, 0, "Connection timed out after 300", nullptr},
        {"body too slow", "/slow-body?ms=2000", slowTotal, O::NetworkError, 200, "Operation timed out after 500", nullptr},
        {"redirect followed", "/redirect", {}, O::Success, 200, "", "fine"},
        {"redirect refused", "/redirect", noRedirects, O::HttpError, 0, "Redirect not followed", nullptr},
        {"no server", nullptr, {}, O::NetworkError, 0, "Failed to fetch", nullptr},
    };
    for (const HttpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = c.path ? base + c.path : closed;
        const platform::HttpResult r = wait(http->get(url, c.options));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
        if (c.body) EXPECT_EQ(r.body, c.body);
    }
    // Requests that timed out or went over the cap must leave the client's pending set too.
    EXPECT_FALSE(http->hasPending());
}

TEST_F(HttpTest, OnlyHttpAndHttpsGoOut) {
    const platform::HttpResult r = wait(http->get("file:///etc/passwd"));
    EXPECT_EQ(r.outcome, platform::HttpOutcome::NetworkError);
    EXPECT_EQ(r.error, "Protocol \"file\" not supported");
}

// A space becomes %20 and not a plus sign, é becomes its two UTF-8 bytes, and an empty value keeps
// its "empty=". The echo path answers with the content type, a newline and the body it received.
TEST_F(HttpTest, PostsTheFormUrlEncodedInItsOrder) {
    const platform::Form form = {{"did", "a b&c=d/é"}, {"os", "Android"}, {"empty", ""}};
    EXPECT_EQ(platform::encodeForm(form), "did=a%20b%26c%3Dd%2F%C3%A9&os=Android&empty=");
    const platform::HttpResult r = wait(http->postForm(base + "/echo", form));
    ASSERT_EQ(r.outcome, platform::HttpOutcome::Success) << r.error;
    EXPECT_EQ(r.body, "application/x-www-form-urlencoded\n" + platform::encodeForm(form));
}

// Both ways to fail, a body over the cap (50 bytes against 10) and a 404, must leave the old
// content and no ".part" file behind.
TEST_F(HttpTest, ADownloadReplacesTheFileOnlyWithAWholeBody) {
    std::filesystem::create_directories("/tmp/dl");
    const std::string path = "/tmp/dl/file.json";
    ASSERT_TRUE(platform::writeFileAtomic(path, "old"));
    platform::HttpOptions capped;
    capped.maxBodyBytes = 10;
    EXPECT_EQ(wait(http->download(base + "/big?n=50", path, capped)).outcome, platform::HttpOutcome::NetworkError);
    EXPECT_EQ(wait(http->download(base + "/missing", path)).outcome, platform::HttpOutcome::HttpError);
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const platform::HttpResult r = wait(http->download(base + "/ok", path));
    EXPECT_EQ(r.outcome, platform::HttpOutcome::Success);
    // The body went to the file, so the result does not carry it as well.
    EXPECT_TRUE(r.body.empty());
    std::ifstream fresh(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fresh), {}), "fine");
}

// The caller's shared_ptr keeps the request alive after the client is gone. Its result must be set
// by then, since there is no client left to poll.
TEST_F(HttpTest, DestroyingTheClientEndsItsRequestsAsNetworkErrors) {
    auto request = http->get(base + "/slow-headers?ms=2000");
    http.reset();
    EXPECT_EQ(request->result().outcome, platform::HttpOutcome::NetworkError);
}

// The whole recorded list is compared, so this must be the first native call the page has seen. An
// empty variant arrives as null and an integer as a number.
TEST(WebNativeBridgeTest, EveryCallReachesThePageHookWithItsArguments) {
    auto bridge = platform::makeWebNativeBridge();
    bridge->callStatic("com.example.Bridge", "reportEvent", {std::monostate{}, std::string("umeng"), int32_t{42}});
    EXPECT_EQ(taken(test_native_calls()),
              R"([{"className":"com.example.Bridge","method":"reportEvent","args":[null,"umeng",42]}])");
}

TEST(WebCallbackThreadTest, PostedWorkRunsLaterInOrderAndWaitIdleRunsItNow) {
    std::vector<int> ran;
    platform::ads::CallbackThread thread("test");
    thread.post([&] { ran.push_back(1); });
    thread.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());  // not on the caller's stack
    // Lets the browser run the drain that was scheduled by post().
    emscripten_sleep(20);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    thread.post([&] { ran.push_back(3); });
    thread.waitIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(thread.delivered(), 3u);
    {
        // The inner scope destroys the object while its work is still queued. The lambda refers to
        // ran, which outlives it.
        platform::ads::CallbackThread gone("gone");
        gone.post([&] { ran.push_back(4); });
    }  // its queue runs before it goes
    EXPECT_EQ(ran.back(), 4);
    emscripten_sleep(20);  // and its scheduled drain finds nothing
    EXPECT_EQ(ran.size(), 4u);
}

}  // namespace

// The status is published only after the last test has returned, so a reader that finds it set
// knows the run is over. It is 0 when all tests passed.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    test_finished(status);
    return status;
}
