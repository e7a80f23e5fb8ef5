#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/SyncCountingVfs.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::string& bytes, std::streamoff at = 0) {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!out) out.open(path, std::ios::out | std::ios::binary);
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

size_t errorLines(const CaptureLogSink& sink) {
    size_t n = 0;
    for (const auto& line : sink.lines()) n += line.channel == LogChannel::Error;
    return n;
}

struct LoggedStore {
    Log log;
    std::shared_ptr<CaptureLogSink> capture = std::make_shared<CaptureLogSink>();
    LoggedStore() { log.addSink(capture); }
};

// ------------------------------------------------------------ the contract

struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<Preferences>(const std::string& folder, Log& log)> open;
};

// CTest lists the case by its name, not by a dump of its bytes.
void PrintTo(const StoreKind& c, std::ostream* os) { *os << c.name; }

class PreferencesContract : public ::testing::TestWithParam<StoreKind> {
protected:
    TempFolder folder;
    Log log;
};

TEST_P(PreferencesContract, TypedValuesInOneNameSpace) {
    auto prefs = GetParam().open(folder.path(), log);
    std::vector<std::pair<std::string, Preferences::Value>> seen;
    prefs->setObserver([&](const std::string& key, const Preferences::Value& value) { seen.emplace_back(key, value); });

    EXPECT_EQ(prefs->getString("level"), std::nullopt);
    EXPECT_EQ(prefs->getInt("level", -1), -1);
    EXPECT_FALSE(prefs->hasKey("level"));

    prefs->setInt("level", 7);
    EXPECT_EQ(prefs->getInt("level", -1), 7);
    EXPECT_EQ(prefs->getString("level"), std::nullopt) << "an int read as a string answers as absent";
    EXPECT_TRUE(prefs->hasKey("level"));

    prefs->setString("level", "12");
    EXPECT_EQ(prefs->getString("level"), "12");
    EXPECT_EQ(prefs->getInt("level", -1), -1) << "a string read as an int answers as absent";

    const std::string text = "{\"a\": \"\xE4\xB8\xAD\xE6\x96\x87\"}\nline two";
    prefs->setString("gbconfig", text);
    prefs->setString("empty", "");
    prefs->setInt("big", INT64_MIN);
    EXPECT_EQ(prefs->getString("gbconfig"), text);
    EXPECT_EQ(prefs->getString("empty"), "");
    EXPECT_EQ(prefs->getInt("big", 0), INT64_MIN);

    prefs->remove("level");
    prefs->remove("never-written");
    EXPECT_FALSE(prefs->hasKey("level"));
    EXPECT_EQ(prefs->getInt("level", 3), 3);

    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], (std::pair<std::string, Preferences::Value>{"level", int64_t{7}}));
    EXPECT_EQ(seen[1], (std::pair<std::string, Preferences::Value>{"level", std::string("12")}));
    EXPECT_EQ(seen[5], (std::pair<std::string, Preferences::Value>{"level", std::monostate{}}));
    EXPECT_EQ(seen[6].first, "never-written");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, PreferencesContract,
    ::testing::Values(StoreKind{"Memory", [](const std::string&, Log&) -> std::unique_ptr<Preferences> {
                                    return std::make_unique<MemoryPreferences>();
                                }},
                      StoreKind{"Sqlite", [](const std::string& folder, Log& log) {
                                    return openSqlitePreferences(folder + "/prefs.db", log);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the file store

TEST(SqlitePreferences, ValuesSurviveReopeningAndTheFolderIsMade) {
    TempFolder folder;
    LoggedStore ctx;
    const std::string path = folder.file("deep/er/prefs.db");
    {
        auto prefs = openSqlitePreferences(path, ctx.log);
        prefs->setInt("appruncount", 3);
        prefs->setString("adconfig", "{}");
        prefs->setInt("gone", 1);
        prefs->remove("gone");
    }
    auto prefs = openSqlitePreferences(path, ctx.log);
    EXPECT_EQ(prefs->getInt("appruncount", -1), 3);
    EXPECT_EQ(prefs->getString("adconfig"), "{}");
    EXPECT_FALSE(prefs->hasKey("gone"));
    EXPECT_TRUE(ctx.capture->lines().empty());
}

// A child writes a stream of keys and acknowledges each one through a pipe
// after the write returned; the parent kills it with SIGKILL at a random
// moment. Every acknowledged write must be in the file, and the file opens.
TEST(SqlitePreferences, EveryAcknowledgedWriteSurvivesSigkill) {
    TempFolder folder;
    const std::string path = folder.file("prefs.db");
    std::mt19937 rng(std::random_device{}());

    for (int round = 0; round < 5; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            Log quiet;
            auto prefs = openSqlitePreferences(path, quiet);
            for (int32_t i = 0;; ++i) {
                const std::string key = std::to_string(round) + "/" + std::to_string(i);
                if (i % 2 == 0) prefs->setInt(key, i);
                else prefs->setString(key, "value " + std::to_string(i));
                if (::write(pipeFds[1], &i, sizeof i) != sizeof i) ::_exit(1);
            }
        }
        ::close(pipeFds[1]);

        // A few writes first, so the store exists; then a moment chosen in
        // time, not in writes, so a slow disk does not make the test slow.
        int32_t last = -1;
        int32_t ack = 0;
        for (int acks = 0; acks < 3 && ::read(pipeFds[0], &ack, sizeof ack) == sizeof ack; ++acks) last = ack;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng)));
        ::kill(child, SIGKILL);
        // Acknowledgements already in the pipe count too.
        while (::read(pipeFds[0], &ack, sizeof ack) == sizeof ack) last = ack;
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;
        ASSERT_GE(last, 0);

        LoggedStore ctx;
        auto prefs = openSqlitePreferences(path, ctx.log);
        EXPECT_EQ(errorLines(*ctx.capture), 0u) << "round " << round;
        for (int32_t i = 0; i <= last; ++i) {
            const std::string key = std::to_string(round) + "/" + std::to_string(i);
            if (i % 2 == 0) ASSERT_EQ(prefs->getInt(key, -1), i) << "round " << round << " write " << i << " of " << last;
            else ASSERT_EQ(prefs->getString(key), "value " + std::to_string(i)) << "round " << round;
        }
    }
    for (const auto& name : filesIn(folder.path())) EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
}

// Folds the WAL into the file and removes it, as a plain SQLite connection
// does when it closes.
void foldWal(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

struct DamageCase {
    const char* name;
    // Leaves a damaged preferences file at `path`.
    std::function<void(const std::string& path)> damage;
};

// CTest lists the case by its name, not by a dump of its bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsMovedAsideWithOneErrorLineAndAFreshStoreWorks) {
    TempFolder folder;
    const std::string path = folder.file("prefs.db");
    GetParam().damage(path);
    const std::string damagedBytes = readBytes(path);

    LoggedStore ctx;
    {
        auto prefs = openSqlitePreferences(path, ctx.log);
        ASSERT_EQ(errorLines(*ctx.capture), 1u);
        EXPECT_TRUE(ctx.capture->contains(path));
        EXPECT_FALSE(prefs->hasKey("level")) << "the fresh store starts empty";
        prefs->setInt("level", 4);
    }

    std::string moved;
    for (const auto& name : filesIn(folder.path()))
        if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos) moved = name;
    ASSERT_FALSE(moved.empty()) << "no prefs.db.corrupt-<timestamp> beside the store";
    EXPECT_EQ(readBytes(folder.file(moved)), damagedBytes) << "the damaged file is kept as it was";

    LoggedStore again;
    auto prefs = openSqlitePreferences(path, again.log);
    EXPECT_EQ(prefs->getInt("level", -1), 4) << "the fresh store is a file, not memory";
    EXPECT_TRUE(again.capture->lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, DamagedFile,
    ::testing::Values(
        DamageCase{"GarbageBytes",
                   [](const std::string& path) {
                       std::mt19937 rng(7);
                       std::string garbage(4096, '\0');
                       for (auto& c : garbage) c = static_cast<char>(rng());
                       writeBytes(path, garbage);
                   }},
        DamageCase{"DamagedPages",
                   [](const std::string& path) {
                       Log quiet;
                       {
                           auto prefs = openSqlitePreferences(path, quiet);
                           for (int i = 0; i < 24; ++i)
                               prefs->setString("key" + std::to_string(i), std::string(1000, 'x'));
                       }
                       foldWal(path);
                       // Page 2 onwards: the table's pages, header intact.
                       writeBytes(path, std::string(4096, '\x5a'), 4096);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnopenableCase {
    const char* name;
    std::function<std::string(const TempFolder& folder)> makePath;  // returns the store path
};

// CTest lists the case by its name, not by a dump of its bytes.
void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }

class UnopenableFile : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P(UnopenableFile, RunsOnMemoryWithOneErrorLineAndLeavesTheFileAlone) {
    TempFolder folder;
    const std::string path = GetParam().makePath(folder);
    const auto before = filesIn(folder.path());

    LoggedStore ctx;
    auto prefs = openSqlitePreferences(path, ctx.log);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(errorLines(*ctx.capture), 1u);
    prefs->setString("gbconfig", "{}");
    EXPECT_EQ(prefs->getString("gbconfig"), "{}");
    EXPECT_EQ(filesIn(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Preferences, UnopenableFile,
                         ::testing::Values(UnopenableCase{"PathIsAFolder",
                                                          [](const TempFolder& folder) {
                                                              fs::create_directory(folder.file("prefs.db"));
                                                              return folder.file("prefs.db");
                                                          }},
                                           UnopenableCase{"ParentIsAFile",
                                                          [](const TempFolder& folder) {
                                                              writeBytes(folder.file("data"), "not a folder");
                                                              return folder.file("data/prefs.db");
                                                          }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another connection holds the write lock for a while.
struct LockHolder {
    sqlite3* db = nullptr;
    std::thread releaser;
    LockHolder(const std::string& path, std::chrono::milliseconds hold) {
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO preferences VALUES ('other', 1)", nullptr, nullptr, nullptr);
        releaser = std::thread([this, hold] {
            std::this_thread::sleep_for(hold);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    ~LockHolder() {
        releaser.join();
        sqlite3_close(db);
    }
};

TEST(SqlitePreferences, ABusyFileIsWaitedFor) {
    TempFolder folder;
    const std::string path = folder.file("prefs.db");
    LoggedStore ctx;
    auto prefs = openSqlitePreferences(path, ctx.log);
    {
        LockHolder holder(path, std::chrono::milliseconds(200));
        const auto start = std::chrono::steady_clock::now();
        prefs->setInt("level", 5);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150)) << "did not wait";
    }
    EXPECT_EQ(prefs->getInt("level", -1), 5);
    EXPECT_EQ(prefs->getInt("other", -1), 1);
    EXPECT_TRUE(ctx.capture->lines().empty());
}

TEST(SqlitePreferences, ALockHeldPastTheTimeoutCostsOneErrorLineNotACrash) {
    TempFolder folder;
    const std::string path = folder.file("prefs.db");
    LoggedStore ctx;
    auto prefs = openSqlitePreferences(path, ctx.log, SqlitePreferencesOptions{50});
    {
        LockHolder holder(path, std::chrono::milliseconds(300));
        prefs->setInt("level", 5);
        EXPECT_EQ(errorLines(*ctx.capture), 1u);
        EXPECT_TRUE(ctx.capture->contains("\"level\""));
    }
    prefs->setInt("level", 6);
    EXPECT_EQ(prefs->getInt("level", -1), 6) << "the store works again once the lock is gone";
}

// ------------------------------------------------------------ durability

// Reads `key` through a connection of its own: what is committed to the file.
std::optional<int64_t> committedInt(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<int64_t> out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db);
    return out;
}

// A file store opened through the fsync-counting VFS.
class SyncedStore : public ::testing::Test {
protected:
    TempFolder folder;
    const std::string path = folder.file("prefs.db");
    testsupport::SyncCountingVfs vfs;
    LoggedStore ctx;
    std::unique_ptr<Preferences> prefs = openSqlitePreferences(path, ctx.log);
};

// A power loss keeps only what was synced: every write outside a batch costs
// an fsync of the WAL before it returns, and is then in the file for any
// other connection.
TEST_F(SyncedStore, EveryWriteOutsideABatchIsSyncedBeforeItReturns) {
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"setInt", [&] { prefs->setInt("level", 3); }},
        {"setString", [&] { prefs->setString("gbconfig", "{}"); }},
        {"setInt again", [&] { prefs->setInt("level", 4); }},
        {"remove", [&] { prefs->remove("gbconfig"); }},
    };
    for (const auto& [name, write] : writes) {
        const int before = vfs.walSyncs;
        write();
        EXPECT_GE(vfs.walSyncs - before, 1) << name << " returned before its commit reached the disk";
    }
    EXPECT_EQ(committedInt(path, "level"), 4);
    EXPECT_TRUE(ctx.capture->lines().empty());
}

// A batch's writes are one transaction: nothing reaches the disk until the
// outermost endBatch, which then costs what one single write costs.
TEST_F(SyncedStore, ABatchIsOneCommitAtItsEnd) {
    prefs->setInt("warm-up", 1);  // the WAL's header is synced once, with its first commit
    int before = vfs.walSyncs;
    prefs->setInt("level", 1);
    const int oneWrite = vfs.walSyncs - before;
    ASSERT_GE(oneWrite, 1);

    before = vfs.walSyncs;
    {
        PreferencesBatch frame(*prefs);
        prefs->setInt("level", 2);
        prefs->setString("adconfig", "{}");
        {
            PreferencesBatch inner(*prefs);
            prefs->setInt("advertparam_Interstitial_levelinterval", 3);
        }
        prefs->remove("warm-up");
        EXPECT_EQ(vfs.walSyncs, before) << "a write inside the batch was committed on its own";
        EXPECT_EQ(prefs->getInt("level", -1), 2) << "the store reads its own pending writes";
        EXPECT_EQ(committedInt(path, "level"), 1) << "nothing is committed before the batch ends";
    }
    EXPECT_EQ(vfs.walSyncs - before, oneWrite);
    EXPECT_EQ(committedInt(path, "level"), 2);
    EXPECT_EQ(committedInt(path, "advertparam_Interstitial_levelinterval"), 3);
    EXPECT_EQ(committedInt(path, "warm-up"), std::nullopt);

    // A store closed inside a batch (the program ending mid-frame) commits it.
    prefs->beginBatch();
    prefs->setInt("level", 5);
    prefs.reset();
    EXPECT_EQ(committedInt(path, "level"), 5);
    EXPECT_TRUE(ctx.capture->lines().empty());
}

// A full disk: what the one line says was lost is what the file misses, and
// what it says was kept is in the file. Later failures only count.
TEST_F(SyncedStore, AFullDiskSaysWhatWasLostAndWhatWasKept) {
    prefs->setInt("level", 1);
    const std::string huge(3 << 20, 'x');  // past the page cache: written to the WAL before the commit
    {
        PreferencesBatch frame(*prefs);
        prefs->setInt("level", 2);
        vfs.fullDisk = true;
        prefs->setString("big", huge);  // fails: the frame's transaction is rolled back
        vfs.fullDisk = false;
        prefs->setInt("after", 3);      // a transaction of its own, committed at the frame's end
    }
    ASSERT_EQ(errorLines(*ctx.capture), 1u);
    const std::string line = ctx.capture->texts().front();
    EXPECT_NE(line.find("cannot write \"big\" in " + path), std::string::npos) << line;
    EXPECT_NE(line.find("this write and the 1 before it in this frame are lost"), std::string::npos) << line;
    EXPECT_EQ(prefs->unstoredWrites(), 2);
    EXPECT_EQ(committedInt(path, "level"), 1) << "lost, as the line says";
    EXPECT_EQ(committedInt(path, "after"), 3) << "kept";

    {
        PreferencesBatch frame(*prefs);
        prefs->setInt("level", 4);
        prefs->setInt("after", 5);
        vfs.fullDisk = true;
    }  // the commit fails
    vfs.fullDisk = false;
    EXPECT_EQ(errorLines(*ctx.capture), 1u) << "one line for the run";
    EXPECT_EQ(prefs->unstoredWrites(), 4);
    EXPECT_EQ(committedInt(path, "after"), 3);
    prefs->setInt("level", 6);
    EXPECT_EQ(committedInt(path, "level"), 6) << "the store works again once there is room";
}

// ------------------------------------------------------------ a data folder that cannot be written

// Runs `body` in a child process that cannot override file permissions (as
// root: the user and group nobody), so mode bits mean what they say.
// Answers what `body` answered: empty when every check in it held.
std::string inUnprivilegedChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string result;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            result = "cannot drop root";
        if (result.empty()) result = body();
        if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child died)";
    return result;
}

struct ReadOnlyCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool folded = false;  // the WAL folded back and removed (by another program), so it cannot be made again
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyStore : public ::testing::TestWithParam<ReadOnlyCase> {};

// The stored progress is read; writes go to memory; one error line for the
// whole run, not one per write; the file and the folder stay as they were.
TEST_P(ReadOnlyStore, ReadsTheStoredValuesAndSaysSoOnce) {
    TempFolder folder;
    const std::string path = folder.file("prefs.db");
    {
        Log quiet;
        auto prefs = openSqlitePreferences(path, quiet);
        prefs->setInt("level", 7);
        prefs->setString("gbconfig", "{\"a\": 1}");
    }
    // The store's WAL stays when it closes: the values live there, not yet
    // in the file, and a write-protected store is all three files.
    ASSERT_EQ(filesIn(folder.path()), (std::vector<std::string>{"prefs.db", "prefs.db-shm", "prefs.db-wal"}));
    if (GetParam().folded) {
        foldWal(path);
        ASSERT_EQ(filesIn(folder.path()), std::vector<std::string>{"prefs.db"});
    }
    const std::string bytes = readBytes(path);
    for (const char* side : {"", "-wal", "-shm"}) ::chmod((path + side).c_str(), GetParam().fileMode);
    ::chmod(folder.path().c_str(), GetParam().folderMode);

    const std::string failures = inUnprivilegedChild([&]() -> std::string {
        LoggedStore ctx;
        auto prefs = openSqlitePreferences(path, ctx.log);
        std::string out;
        if (prefs->getInt("level", -1) != 7) out += "the stored level was not read; ";
        if (prefs->getString("gbconfig") != "{\"a\": 1}") out += "the stored text was not read; ";
        for (int level = 8; level <= 10; ++level) prefs->setInt("level", level);
        prefs->setString("adconfig", "{}");
        if (prefs->getInt("level", -1) != 10) out += "a write was not kept in memory; ";
        if (errorLines(*ctx.capture) != 1) out += std::to_string(errorLines(*ctx.capture)) + " error lines; ";
        if (!ctx.capture->contains(path)) out += "the line does not name the file; ";
        return out;
    });
    ::chmod(folder.path().c_str(), 0700);
    for (const char* side : {"", "-wal", "-shm"}) ::chmod((path + side).c_str(), 0600);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(readBytes(path), bytes);
    // A read-only connection may leave an empty WAL and its index beside the
    // file where the folder lets it; nothing is moved aside.
    for (const auto& name : filesIn(folder.path()))
        EXPECT_TRUE(name == "prefs.db" || name == "prefs.db-wal" || name == "prefs.db-shm") << name;
}

INSTANTIATE_TEST_SUITE_P(Preferences, ReadOnlyStore,
                         ::testing::Values(ReadOnlyCase{"ReadOnlyFolderWritableFile", 0555, 0666, true},
                                           ReadOnlyCase{"ReadOnlyFile", 0777, 0444},
                                           ReadOnlyCase{"ReadOnlyFolderAndFile", 0555, 0444}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
