/*
 * Exercises tick arithmetic and the clocks, the seeded random source, and file access inside
 * temporary folders. Ticks are 64-bit counts, ten million to the second, and the real clock is
 * judged by bracketing it with other readings of the system time. The file tests fill a small
 * assets tree before each case and hand DesktopFiles its root together with a data folder that
 * does not exist yet. Environment variables are set through scoped objects, so the block an object
 * lives in decides which checks see its value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/platform/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempFolder;

// ------------------------------------------------------------ clock

TEST(Clock, TicksCountFromYearOne) {
    EXPECT_EQ(ticksFromLocal(1, 1, 1, 0, 0, 0), 0);
    // 719162 days lie between the two dates, and 719162 * 86400 s * 10,000,000 ticks gives this
    // number.
    EXPECT_EQ(ticksFromLocal(1970, 1, 1, 0, 0, 0), 621355968000000000);
    // 2000 is divisible by 400, so it keeps its 29 February although it is a century year.
    EXPECT_EQ(ticksFromLocal(2000, 2, 29, 12, 30, 15), 630874242150000000);
    EXPECT_EQ(ticksFromLocal(9999, 12, 31, 23, 59, 59), 3155378975990000000);
}

TEST(Clock, LocalNowIsTheLocalWallClock) {
    // POSIX form "UTC-8": eight hours ahead of UTC, no time zone files needed.
    ScopedEnv tz("TZ", "UTC-8");
    ::tzset();
    const int64_t local = SystemClock().localNowTicks();
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // std::tm counts years from 1900 and months from 0, hence the two corrections.
    const int64_t utcTicks = ticksFromLocal(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                            utc.tm_min, utc.tm_sec);
    // The two times are read one after the other and the second one has no fraction, so the
    // difference may miss eight hours by a second or so; 2.0 allows for that.
    EXPECT_NEAR(static_cast<double>(local - utcTicks) / kTicksPerSecond, 8 * 3600.0, 2.0);
    ::unsetenv("TZ");
    ::tzset();
}

// The fraction of a second is the wall clock's own: read while the wall
// clock's fraction is well inside 0.3 .. 0.9 s, so a fraction off by a
// factor (or missing) cannot land in the bracket by chance.
TEST(Clock, LocalNowKeepsTheFractionOfTheSecond) {
    using namespace std::chrono;
    // Nanoseconds within the second divided by 100 give ticks, so 0.45 s becomes 4,500,000.
    auto fraction = [](system_clock::time_point t) {
        return duration_cast<nanoseconds>(t.time_since_epoch()).count() % 1'000'000'000 / 100;
    };
    for (int tries = 0; tries < 100; ++tries) {
        const auto before = system_clock::now();
        // Outside 3,000,000 .. 9,000,000 ticks it sleeps and tries again. Steps of 20 ms, up to
        // 100 of them, span about two seconds, enough to meet the wanted part of a second.
        if (fraction(before) < 3'000'000 || fraction(before) > 9'000'000) {
            std::this_thread::sleep_for(milliseconds(20));
            continue;
        }
        const int64_t ticks = SystemClock().localNowTicks();
        const auto after = system_clock::now();
        // A smaller fraction afterwards means a new second began, and the two readings no longer
        // enclose the one between them.
        if (fraction(after) < fraction(before)) continue;  // the second turned over
        EXPECT_GE(ticks % kTicksPerSecond, fraction(before));
        EXPECT_LE(ticks % kTicksPerSecond, fraction(after));
        return;
    }
    FAIL() << "the wall clock never stayed inside one second";
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    ManualClock clock(ticksFromLocal(2024, 5, 1, 8, 0, 0));
    const int64_t start = clock.localNowTicks();
    EXPECT_EQ(clock.localNowTicks(), start);
    clock.advance(1.5);
    // 1.5 s is 15,000,000 ticks. The same advance moves the monotonic time, which started at 0.
    EXPECT_EQ(clock.localNowTicks() - start, 15'000'000);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 1.5);
    const SystemClock system;
    const double before = system.monotonicSeconds();
    EXPECT_GE(system.monotonicSeconds(), before);
}

// ------------------------------------------------------------ random

TEST(Random, RangeIsHalfOpen) {
    StdRandom random(42);
    std::set<int> seen;
    // With 2000 draws from four values, missing one of them is practically impossible, so the set
    // shows both that -1 is reached and that 3 is not.
    for (int i = 0; i < 2000; ++i) seen.insert(random.range(-1, 3));
    EXPECT_EQ(seen, (std::set<int>{-1, 0, 1, 2}));
    EXPECT_EQ(random.range(5, 5), 5);
    // An empty or reversed range gives back its lower bound.
    EXPECT_EQ(random.range(5, 2), 5);
    StdRandom a(9), b(9);
    // Equal seeds must give equal sequences, draw by draw.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

// ------------------------------------------------------------ files

class DesktopFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(assets.file("streaming"));
        fs::create_directories(assets.file("resources/localizations"));
        // The file opens with the three bytes of a UTF-8 byte order mark, which readText is
        // expected to drop.
        std::ofstream(assets.file("streaming/gbcfg.json")) << "\xEF\xBB\xBF{\"a\": 1}";
        std::ofstream(assets.file("resources/localizations/string.txt")) << "strings";
        // Shares its stem with string.txt, and stringer.txt merely begins with it, so a lookup by
        // stem has to settle on the first and pass over the other.
        std::ofstream(assets.file("resources/localizations/string.zz")) << "second";
        std::ofstream(assets.file("resources/localizations/stringer.txt")) << "not it";
        std::ofstream(assets.file("resources/plain")) << "no extension";
    }
    TempFolder assets;
    TempFolder data;
};

TEST_F(DesktopFilesTest, FoldersAndReads) {
    const std::string dataDir = data.file("nested/dominoes");
    // The slash at the end of the root must not show up doubled in the paths built from it.
    DesktopFiles files(assets.path() + "/", dataDir);
    EXPECT_EQ(files.streamingAssetsPath(), assets.file("streaming"));
    EXPECT_EQ(files.resourcesPath(), assets.file("resources"));
    // Constructing the object and asking for the asset paths touches nothing on disk; both missing
    // levels of the data folder appear when persistentDataPath() is called.
    EXPECT_FALSE(fs::exists(dataDir));
    EXPECT_EQ(files.persistentDataPath(), dataDir);
    EXPECT_TRUE(fs::is_directory(dataDir)) << "made on first use";

    EXPECT_EQ(files.readText(files.streamingAssetsPath() + "/gbcfg.json"), "{\"a\": 1}") << "the BOM is not text";
    // A missing file is nullopt, which callers can tell from an empty one.
    EXPECT_EQ(files.readText(files.streamingAssetsPath() + "/adcfg.json"), std::nullopt);
    EXPECT_EQ(files.readText(files.streamingAssetsPath()), std::nullopt) << "a folder is not a file";

    EXPECT_EQ(files.readResource("localizations/string"), "strings");
    EXPECT_EQ(files.readResource("localizations/vemustring"), std::nullopt);
    // Resources are named without extension, and a file that has none is found as well.
    EXPECT_EQ(files.readResource("plain"), "no extension");
    EXPECT_EQ(files.readResource("nowhere/string"), std::nullopt);
    EXPECT_EQ(files.readResource(""), std::nullopt);
}

TEST(Files, DefaultDataDirFollowsXdg) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/share/");
        EXPECT_EQ(defaultDataDir(), "/srv/share/dominoes");
    }
    // Stays set for both remaining checks, where the data folder has to be derived from HOME.
    ScopedEnv home("HOME", "/home/player");
    {
        // A relative XDG_DATA_HOME is treated as if it were not set.
        ScopedEnv relative("XDG_DATA_HOME", "relative/share");
        EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/dominoes");
    }
    ScopedEnv unset("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/dominoes");
}

TEST(Files, WriteFileAtomicReplacesWholeAndLeavesNoTemporary) {
    TempFolder folder;
    const std::string path = folder.file("config.json");
    // Longer than the new text, so a write over the old bytes without truncation would leave a
    // tail and fail the comparison.
    std::ofstream(path) << "old old old old";
    ASSERT_TRUE(writeFileAtomic(path, "new"));
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "new");
    // One entry in the folder means the target alone remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    // A missing parent folder is reported as failure, not created.
    EXPECT_FALSE(writeFileAtomic(folder.file("missing/config.json"), "x"));
}

}  // namespace
}  // namespace platform
