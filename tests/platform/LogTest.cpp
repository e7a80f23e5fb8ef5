/*
 * Checks what the logging side of the platform layer writes, mostly by reading the produced files
 * back. Lines enter a Log, which masks registered secrets and hands them to its sinks; one of
 * these turns lines into events, and the event recorder masks through the same Log. The run files,
 * the file sink and the desktop bridge are tested for their size bounds and for what remains when
 * writing fails. The last tests install a ServiceSet for a scope, which is how the bridge reaches
 * the recorder. Files are read while their writers are still open in several tests, so lines must
 * reach the file without waiting for a close.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/NativeBridge.h"
#include "platform/RunFile.h"
#include "platform/Services.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

using test::TempFolder;

// Binary mode keeps the byte count exact for the size checks; a file that cannot be opened reads
// as empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A missing file gives no lines, so callers check the count before they index.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct MaskCase {
    const char* name;
    std::vector<std::string> secrets;
    const char* line;
    const char* masked;
};

class LogMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(LogMask, ReplacesEverySecretOccurrence) {
    // Each row gets its own Log, so secrets from one row cannot mask text in another.
    Log log;
    for (const auto& secret : GetParam().secrets) log.addSecret(secret);
    EXPECT_EQ(log.mask(GetParam().line), GetParam().masked) << GetParam().name;
}

// Matches that share bytes are joined before they are replaced. In "xxabcdefghiyy" the secrets
// cover bytes 2 to 7 and 5 to 10, which become one run and one "***". In "baaab aab" the matches
// at 1 and 2 join, while the one at 6 stands alone, giving "b***b ***b".
INSTANTIATE_TEST_SUITE_P(
    Log, LogMask,
    ::testing::Values(MaskCase{"NoSecrets", {}, "appkey=abc", "appkey=abc"},
                      MaskCase{"EmptySecretIgnored", {""}, "appkey=abc", "appkey=abc"},
                      MaskCase{"Once", {"abc123"}, "appkey=abc123&x=1", "appkey=***&x=1"},
                      MaskCase{"Twice", {"abc123"}, "abc123 and abc123", "*** and ***"},
                      MaskCase{"Overlapping", {"abcdef", "defghi"}, "xxabcdefghiyy", "xx***yy"},
                      MaskCase{"ShorterInsideLonger", {"cde", "abcdefg"}, "[abcdefg]", "[***]"},
                      MaskCase{"NotThere", {"secret"}, "secre t", "secre t"},
                      // Each occurrence is looked for from the byte after the last one's
                      // start: "aba" is in "xababay" twice, sharing the middle "a".
                      MaskCase{"OverlappingItself", {"aba"}, "xababay", "x***y"},
                      MaskCase{"OverlappingItselfOddRun", {"aa"}, "baaab aab", "b***b ***b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Log, SecretsAreMaskedInEverySink) {
    TempFolder folder;
    const std::string secret = "a3f9-ad-unit-key";
    Log log;
    log.addSecret(secret);
    auto capture = std::make_shared<CaptureLogSink>();
    auto file = std::make_shared<FileLogSink>(folder.file("log.txt"));
    ASSERT_TRUE(file->isOpen());
    // The recorder needs the Log for masking, because events passed straight to record() do not go
    // through the Log's sinks.
    FileEventRecorder events(folder.file("events.jsonl"), log);
    ASSERT_TRUE(events.isOpen());
    log.addSink(capture);
    log.addSink(file);
    log.addSink(std::make_shared<EventLogSink>(events));
    log.addSink(std::make_shared<StderrLogSink>());

    // Capturing has to start before the first line is logged, or the terminal output would be
    // missed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log.ordinary("VEMUMSG AdvertManager key " + secret);
    // Two copies back to back touch without sharing a byte, and still come out as a single "***".
    log.warning("warn " + secret + secret);
    log.error(secret);
    // The secret sits both at the top level and inside an array in a nested object, so masking
    // must reach strings at any depth.
    events.record({{"kind", "ad"}, {"unit", secret}, {"more", {{"list", {"x " + secret, 3}}}}});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    std::string captured;
    for (const auto& text : capture->texts()) captured += text + "\n";
    const std::vector<std::pair<std::string, std::string>> sinks = {
        {"capture", captured}, {"file", readFile(folder.file("log.txt"))},
        {"events", readFile(folder.file("events.jsonl"))}, {"stdout", out}, {"stderr", err}};
    // Both checks are needed: a sink that wrote nothing would pass the first one but fails the
    // second.
    for (const auto& [name, text] : sinks) {
        EXPECT_EQ(text.find(secret), std::string::npos) << name << ":\n" << text;
        EXPECT_NE(text.find("***"), std::string::npos) << name << ":\n" << text;
    }
    // Ordinary lines arrive on stdout, warnings and errors on stderr.
    EXPECT_EQ(out, "[ordinary] VEMUMSG AdvertManager key ***\n");
    EXPECT_EQ(err, "[warning] warn ***\n[error] ***\n");
    // The exact match also shows that the directly recorded event stays out of the log file.
    EXPECT_EQ(readFile(folder.file("log.txt")),
              "[ordinary] VEMUMSG AdvertManager key ***\n[warning] warn ***\n[error] ***\n");
}

TEST(Events, OneObjectPerLineFrameFirst) {
    TempFolder folder;
    Log log;
    FileEventRecorder events(folder.file("events.jsonl"), log);
    EventLogSink sink(events);
    events.setFrame(7);
    sink.write(LogChannel::Warning, "careful");
    events.setFrame(8);
    // The caller's frame 99 is dropped in favour of the recorder's own 8, which is written first
    // even though the caller put it third.
    events.record({{"kind", "pref"}, {"key", "level"}, {"frame", 99}, {"value", 3}});
    // The stray byte 0xFF is replaced by U+FFFD, so the line stays valid JSON.
    events.record({{"kind", "log"}, {"channel", "ordinary"}, {"text", "bad \xff utf-8"}});

    const auto lines = readLines(folder.file("events.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"frame":7,"kind":"log","channel":"warning","text":"careful"})");
    EXPECT_EQ(lines[1], R"({"frame":8,"kind":"pref","key":"level","value":3})");
    EXPECT_EQ(lines[2], "{\"frame\":8,\"kind\":\"log\",\"channel\":\"ordinary\",\"text\":\"bad \xEF\xBF\xBD utf-8\"}");
}

TEST(Events, LinesFromManyThreadsStayWhole) {
    TempFolder folder;
    Log log;
    FileEventRecorder events(folder.file("events.jsonl"), log);
    log.addSink(std::make_shared<EventLogSink>(events));
    std::vector<std::thread> threads;
    // The thread number is captured by copy because the loop changes it while the threads run; the
    // rest is captured by reference and outlives them.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) log.ordinary("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // All threads must have finished before the file is read, or the count could fall short.
    for (auto& thread : threads) thread.join();
    const auto lines = readLines(folder.file("events.jsonl"));
    // 4 threads with 250 lines each. Two lines run together would lower the count, and mixed bytes
    // would fail the JSON check below.
    ASSERT_EQ(lines.size(), 1000u);
    for (const auto& line : lines) ASSERT_TRUE(nlohmann::json::accept(line)) << line;
}

// A run file holds one run: the next run moves it aside (replacing the run
// before), and a run that writes past the bound ends its file with the notice.
TEST(RunFile, KeepsThisRunAndThePreviousWithinTheBound) {
    TempFolder folder;
    const std::string path = folder.file("logs/game.log");
    const std::string previous = folder.file("logs/game.previous.log");
    // Each RunFile is destroyed at the end of its pass, so the next one is a new run: "three" is
    // current, "two" was moved aside and "one" is gone. The limit of 0 does not stop these lines.
    for (const char* run : {"one", "two", "three"}) {
        RunFile file(path, 0, "");
        file.append(std::string("run ") + run);
    }
    EXPECT_EQ(readLines(path), std::vector<std::string>{"run three"});
    EXPECT_EQ(readLines(previous), std::vector<std::string>{"run two"});

    {
        RunFile file(path, 40, "full");
        for (int i = 0; i < 10; ++i) file.append("line " + std::to_string(i));  // 7 bytes each, the notice 5
        EXPECT_TRUE(file.full());
    }
    // Room for the notice is kept free: five lines take 35 bytes and "full" with its newline takes
    // 5, exactly 40. A sixth line would leave no space for it.
    EXPECT_EQ(readLines(path), (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3", "line 4", "full"}));
    EXPECT_LE(readFile(path).size(), 40u);
    EXPECT_EQ(readLines(previous), std::vector<std::string>{"run three"});

    // The marker goes before the extension, or at the end when the name has none.
    EXPECT_EQ(RunFile::previousPath("/d/native_calls.jsonl"), "/d/native_calls.previous.jsonl");
    EXPECT_EQ(RunFile::previousPath("/d/log"), "/d/log.previous");

    // The blocking file is created only after this object, so the test relies on the folder being
    // made at the first append and not in the constructor.
    RunFile nowhere(folder.file("a-file/x.log"), 0, "");
    std::ofstream(folder.file("a-file")) << "in the way";
    nowhere.append("dropped");  // no folder to make: the line goes nowhere, nothing throws
    EXPECT_FALSE(nowhere.isOpen());
}

// The file cannot carry its own end: the cap's notice and a write that
// fails are also said once on the terminal.
TEST(FileLogSink, TheCapAndAFailedWriteAreSaidOnceOnStderr) {
    TempFolder folder;
    const std::string path = folder.file("game.log");
    ::testing::internal::CaptureStderr();
    {
        FileLogSink capped(path, 300);
        // With its channel prefix and newline a line takes 18 or 19 bytes, so 50 lines come to 940
        // bytes, far past the limit of 300.
        for (int i = 0; i < 50; ++i) capped.write(LogChannel::Ordinary, "line " + std::to_string(i));
        // Reaching the cap is a normal end and does not count as a failure.
        EXPECT_FALSE(capped.failed());
        // A log that is a link to /dev/full, which cannot be moved aside
        // (a folder holds the previous log's name).
        const std::string devFull = folder.file("full.log");
        // On Linux /dev/full can be opened, but each write to it fails with "No space left on
        // device", the reason expected in the message below.
        std::filesystem::create_symlink("/dev/full", devFull);
        // The inner folder keeps the outer one from being empty, so a plain remove or rename
        // cannot clear the name.
        std::filesystem::create_directories(folder.file("full.previous.log/x"));
        FileLogSink full(devFull);
        for (int i = 0; i < 5; ++i) full.write(LogChannel::Error, "lost " + std::to_string(i));
        EXPECT_TRUE(full.failed());
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string cap = "[warning] log: " + path + " reached its limit of 300 bytes";
    const std::string failed = "[error] log: cannot write " + folder.file("full.log") + ": No space left on device";
    EXPECT_NE(err.find(cap), std::string::npos) << err;
    // The first and last match being at the same place means one occurrence; the check before it
    // rules out that both are simply not found.
    EXPECT_EQ(err.find(cap), err.rfind(cap)) << "once";
    EXPECT_NE(err.find(failed), std::string::npos) << err;
    EXPECT_EQ(err.find(failed), err.rfind(failed)) << "once";
}

TEST(NativeBridge, DesktopCallsAreBoundedWithALimitLine) {
    TempFolder folder;
    // The bridge also sends its calls to the installed event recorder; an empty set supplies the
    // default one.
    ScopedServices services(std::make_unique<ServiceSet>());
    const std::string path = folder.file("native_calls.jsonl");
    // A call with a one-digit argument takes 84 bytes with its newline, so at most four of the
    // twenty fit in 400 beside the limit line.
    auto bridge = makeDesktopNativeBridge(path, 400);
    for (int i = 0; i < 20; ++i) bridge->callStatic("com.example.Native", "setAppRunCount", {int32_t{i}});
    const auto calls = readLines(path);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_LE(readFile(path).size(), 400u);
    for (const std::string& line : calls) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    // The closing notice is itself a JSON object, so a reader can parse the whole file line by
    // line and recognise the cut by its kind.
    EXPECT_EQ(nlohmann::json::parse(calls.back())["kind"], "limit");
    EXPECT_EQ(nlohmann::json::parse(calls.front())["args"][0], 0);
}

TEST(NativeBridge, DesktopCallsAreJsonLinesAndEvents) {
    TempFolder folder;
    auto set = std::make_unique<ServiceSet>();
    // The log must exist before the recorder below, which is built from a reference to it.
    set->log = std::make_unique<Log>();
    set->log->addSecret("s3cr3t");
    set->events = std::make_unique<FileEventRecorder>(folder.file("events.jsonl"), *set->log);
    ScopedServices services(std::move(set));
    Services::events().setFrame(12);

    const std::string path = folder.file("data/native_calls.jsonl");
    auto bridge = makeDesktopNativeBridge(path);
    EXPECT_FALSE(std::filesystem::exists(path)) << "made on the first call only";
    const std::string cls = "com.dravix.olumen.DRXInterfManager";
    // The monostate becomes JSON null. The last argument is JSON text but stays a string, so its
    // quotes are escaped in the file and the secret inside it is masked.
    bridge->callStatic(cls, "reportEvent", {std::monostate{}, std::string("umeng"), std::string("level_start"),
                                            std::string("{\"level\":\"1\",\"key\":\"s3cr3t\"}")});
    bridge->callStatic(cls, "setAppRunCount", {int32_t{3}});

    const auto calls = readLines(path);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              R"({"kind":"native","class":"com.dravix.olumen.DRXInterfManager","method":"reportEvent",)"
              R"("args":[null,"umeng","level_start","{\"level\":\"1\",\"key\":\"***\"}"]})");
    EXPECT_EQ(calls[1],
              R"({"kind":"native","class":"com.dravix.olumen.DRXInterfManager","method":"setAppRunCount","args":[3]})");
    const auto events = readLines(folder.file("events.jsonl"));
    ASSERT_EQ(events.size(), 2u);
    // The event is the same object as the line in the calls file, with the current frame put in
    // front.
    EXPECT_EQ(events[1], R"({"frame":12,"kind":"native","class":"com.dravix.olumen.DRXInterfManager",)"
                         R"("method":"setAppRunCount","args":[3]})");
    EXPECT_EQ(events[0].find("s3cr3t"), std::string::npos);
}

TEST(Services, MissingMembersGetDefaultsAndScopesRestore) {
    // Kept only to compare addresses, which shows whether the same Log object is back after the
    // inner scope.
    Log* outer = nullptr;
    {
        auto set = std::make_unique<ServiceSet>();
        set->prefs = std::make_unique<MemoryPreferences>();
        set->prefs->setInt("level", 9);
        ScopedServices first(std::move(set));
        outer = &Services::log();
        EXPECT_EQ(Services::prefs().getInt("level", -1), 9);
        {
            // An empty set hides the outer one completely: members it lacks get defaults and do
            // not fall back to the outer scope, so "level" reads as absent.
            ScopedServices second(std::make_unique<ServiceSet>());
            EXPECT_NE(&Services::log(), outer);
            EXPECT_EQ(Services::prefs().getInt("level", -1), -1);
            // The range leaves out its upper bound, so 4 is the one possible answer.
            EXPECT_EQ(Services::random().range(4, 5), 4);
            EXPECT_GT(Services::clock().localNowTicks(), ticksFromLocal(2020, 1, 1, 0, 0, 0));
            Services::events().record({{"kind", "log"}});  // the null recorder takes anything
            EXPECT_FALSE(Services::http().hasPending());
            EXPECT_FALSE(Services::device().deviceId().empty());
        }
        // The end of the inner scope brings back the very same objects, including the stored
        // preference.
        EXPECT_EQ(&Services::log(), outer);
        EXPECT_EQ(Services::prefs().getInt("level", -1), 9);
    }
}

}  // namespace
}  // namespace platform
