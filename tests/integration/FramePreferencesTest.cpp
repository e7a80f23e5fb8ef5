// The preference writes of one frame share one commit, made before the frame
// returns: two levels played through the runner on a file store.
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/Autoplayer.h"
#include "app/Runner.h"
#include "platform/Services.h"
#include "tests/support/SyncCountingVfs.h"

namespace {

int64_t committedLevel(const std::string& path) {
    sqlite3* db = nullptr;
    int64_t level = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = 'level'", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) level = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return level;
}

TEST(FramePreferences, AFramesWritesShareOneCommitMadeBeforeTheFrameEnds) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("frame-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    testsupport::SyncCountingVfs vfs;
    RunnerSettings settings;
    settings.assetsDir = std::string(DOM_SOURCE_DIR) + "/assets";
    settings.dataDir = dir.string();
    settings.logToStderr = false;
    Runner runner(settings);
    const platform::Status started = runner.start();
    ASSERT_TRUE(started) << started.error();

    // Each write notes its frame and the syncs so far. The game writes one
    // key a frame with the shipped ad policy; a second write follows each
    // "level" in the same frame, as a level end with two placements makes.
    struct Write {
        int64_t frame;
        int syncs;
    };
    std::vector<Write> writes;
    platform::Preferences& prefs = platform::Services::prefs();
    prefs.setObserver([&](const std::string& key, const platform::Preferences::Value& value) {
        writes.push_back({runner.world().time().frameCount(), vfs.walSyncs.load()});
        if (key == "level") prefs.setInt("level-copy", std::get<int64_t>(value));
    });
    std::ostringstream out;
    const AutoplaySummary summary = autoplay(runner, 2, -1, out);
    const int syncsAtEnd = vfs.walSyncs;
    prefs.setObserver({});
    ASSERT_EQ(summary.won, 2) << out.str();

    std::map<int64_t, std::vector<int>> byFrame;
    for (const auto& w : writes) byFrame[w.frame].push_back(w.syncs);
    size_t largest = 0;
    for (const auto& [frame, syncs] : byFrame) {
        largest = std::max(largest, syncs.size());
        for (int s : syncs) EXPECT_EQ(s, syncs.front()) << "a commit inside frame " << frame;
    }
    EXPECT_GE(largest, 2u) << "no frame wrote twice; the test shows nothing";
    // Every frame that wrote was committed before the next one began.
    for (auto it = byFrame.begin(); std::next(it) != byFrame.end(); ++it)
        EXPECT_GT(std::next(it)->second.front(), it->second.front()) << "frame " << it->first << " left uncommitted";
    EXPECT_GT(syncsAtEnd, byFrame.rbegin()->second.front());
    EXPECT_EQ(committedLevel((dir / "prefs.sqlite").string()), 3);
    std::filesystem::remove_all(dir);
}

}  // namespace
