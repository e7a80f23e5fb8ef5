#include "platform/Preferences.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace platform {

// ---------------------------------------------------------------- sqlite

namespace {

namespace fs = std::filesystem;

// One row per key; the value keeps the storage class it was written with
// (TEXT or INTEGER), which is how a key tells its type.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK (typeof(value) IN ('text', 'integer'))"
    ") WITHOUT ROWID";

bool isCorruptCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

struct OpenFailure {
    int code = SQLITE_OK;
    std::string message;
};

class SqlitePreferences : public Preferences {
public:
    SqlitePreferences(sqlite3* db, Log& log, std::string path) : m_db(db), m_log(log), m_path(std::move(path)) {}

    ~SqlitePreferences() override {
        if (m_inTransaction) commit();
        sqlite3_finalize(m_select);
        sqlite3_finalize(m_upsert);
        sqlite3_finalize(m_delete);
        sqlite3_close_v2(m_db);
    }

    // Settings, schema and an integrity check. A failure leaves the handle
    // for the caller to close and says which SQLite code ended it.
    std::optional<OpenFailure> prepare(int busyTimeoutMs) {
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
        // The WAL stays when the store closes: a close folds nothing back
        // (no sync of the WAL and the file), and the next run's first commit
        // appends to the WAL as it is (no new header to sync, no new file
        // whose folder must be synced). A returning start is then one commit,
        // one fsync. SQLite still folds the WAL back when it reaches its
        // auto-checkpoint size; readers see the WAL's commits as before.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // WAL with synchronous=FULL: each commit is one append to the log
        // plus one fsync, and a commit is durable once it returns. Readers
        // never block the writer. docs/preferences.md has the reasoning.
        for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema}) {
            if (auto failure = exec(sql)) return failure;
        }
        std::string verdict;
        if (auto failure = exec("PRAGMA quick_check", &verdict)) return failure;
        if (verdict != "ok") return OpenFailure{SQLITE_CORRUPT, "integrity check: " + verdict};

        const char* selectSql = "SELECT value FROM preferences WHERE key = ?1";
        const char* upsertSql =
            "INSERT INTO preferences (key, value) VALUES (?1, ?2)"
            " ON CONFLICT (key) DO UPDATE SET value = excluded.value";
        const char* deleteSql = "DELETE FROM preferences WHERE key = ?1";
        for (auto [sql, stmt] : {std::pair{selectSql, &m_select}, {upsertSql, &m_upsert}, {deleteSql, &m_delete}}) {
            if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK)
                return OpenFailure{sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db)};
        }
        return std::nullopt;
    }

    std::optional<std::string> getString(const std::string& key) const override {
        std::optional<std::string> out;
        read(key, [&](sqlite3_stmt* stmt) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
                wrongType(key, "a text");
                return;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        });
        return out;
    }

    int64_t getInt(const std::string& key, int64_t defaultValue) const override {
        int64_t out = defaultValue;
        read(key, [&](sqlite3_stmt* stmt) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER) out = sqlite3_column_int64(stmt, 0);
            else wrongType(key, "an integer");
        });
        return out;
    }

    Value get(const std::string& key) const override {
        Value out;
        read(key, [&](sqlite3_stmt* stmt) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER) {
                out = static_cast<int64_t>(sqlite3_column_int64(stmt, 0));
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                out = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
            }
        });
        return out;
    }

    bool hasKey(const std::string& key) const override {
        bool found = false;
        read(key, [&](sqlite3_stmt*) { found = true; });
        return found;
    }

    // SQLite opened the file read-only (the file is write-protected).
    bool readOnly() const { return sqlite3_db_readonly(m_db, "main") == 1; }

    void beginBatch() override { ++m_batchDepth; }

    void endBatch() override {
        if (m_batchDepth == 0) return;
        if (--m_batchDepth == 0 && m_inTransaction) commit();
    }

    void setString(const std::string& key, const std::string& value) override {
        enterBatchTransaction();
        bindKey(m_upsert, key);
        sqlite3_bind_text(m_upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        run(m_upsert, "write", key);
        notify(key, value);
    }

    void setInt(const std::string& key, int64_t value) override {
        enterBatchTransaction();
        bindKey(m_upsert, key);
        sqlite3_bind_int64(m_upsert, 2, value);
        run(m_upsert, "write", key);
        notify(key, value);
    }

    void remove(const std::string& key) override {
        enterBatchTransaction();
        bindKey(m_delete, key);
        run(m_delete, "delete", key);
        notify(key, std::monostate{});
    }

private:
    std::optional<OpenFailure> exec(const char* sql, std::string* firstValue = nullptr) {
        auto keepFirst = [](void* target, int columns, char** values, char**) -> int {
            auto* out = static_cast<std::string*>(target);
            if (out && out->empty() && columns > 0 && values[0]) *out = values[0];
            return 0;
        };
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql, keepFirst, firstValue, &error);
        if (rc == SQLITE_OK) return std::nullopt;
        OpenFailure failure{sqlite3_extended_errcode(m_db), error ? error : sqlite3_errstr(rc)};
        sqlite3_free(error);
        return failure;
    }

    static void bindKey(sqlite3_stmt* stmt, const std::string& key) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    }

    // A stored value of another type than asked for reads as absent.
    void wrongType(const std::string& key, const char* wanted) const {
        m_log.warning("Preferences: \"" + key + "\" in " + m_path + " is not " + wanted + ", read as absent");
    }

    template <class OnRow>
    void read(const std::string& key, OnRow onRow) const {
        bindKey(m_select, key);
        const int rc = sqlite3_step(m_select);
        if (rc == SQLITE_ROW) {
            onRow(m_select);
        } else if (rc != SQLITE_DONE) {
            m_log.error("Preferences: cannot read \"" + key + "\" from " + m_path + ": " + sqlite3_errmsg(m_db));
        }
        sqlite3_reset(m_select);
        sqlite3_clear_bindings(m_select);
    }

    // The first write of a batch opens its transaction (taking the write
    // lock, waiting for a busy file as a single write does). When that fails
    // the write goes on alone, in autocommit.
    void enterBatchTransaction() {
        if (m_batchDepth == 0 || m_inTransaction) return;
        if (auto failure = exec("BEGIN IMMEDIATE")) {
            m_log.error("Preferences: cannot start a transaction in " + m_path + ": " + failure->message +
                        "; this frame's writes are committed one by one");
            return;
        }
        m_inTransaction = true;
        m_pendingKeys = 0;
    }

    // The batch's one commit: one append and one fsync of the WAL.
    void commit() {
        m_inTransaction = false;
        if (auto failure = exec("COMMIT")) {
            exec("ROLLBACK");
            unstored(m_pendingKeys, "cannot commit " + std::to_string(m_pendingKeys) + " writes in " + m_path + ": " +
                                        failure->message + "; they are lost");
        }
        m_pendingKeys = 0;
    }

    // Outside a batch the statement is its own transaction, durable on
    // return; inside one it waits for the batch's commit.
    void run(sqlite3_stmt* stmt, const char* what, const std::string& key) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            std::string line = std::string("cannot ") + what + " \"" + key + "\" in " + m_path + ": " + sqlite3_errmsg(m_db);
            // Some errors (a full disk, I/O) roll the whole transaction back:
            // the frame's earlier writes go with it; its later writes start
            // a transaction of their own.
            if (m_inTransaction && sqlite3_get_autocommit(m_db)) {
                m_inTransaction = false;
                const int lost = m_pendingKeys + 1;
                m_pendingKeys = 0;
                unstored(lost, line + "; the frame's transaction was rolled back: this write and the " +
                                   std::to_string(lost - 1) + " before it in this frame are lost");
            } else {
                unstored(1, line + "; this write is lost");
            }
        } else if (m_inTransaction) {
            ++m_pendingKeys;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    // Counts writes that did not reach the disk; the first loss of the run
    // is said in one line, the rest are summed up by whoever ends the run.
    void unstored(int writes, const std::string& line) {
        m_unstored += writes;
        if (m_toldLoss) return;
        m_toldLoss = true;
        m_log.error("Preferences: " + line + " (later failures are counted, not logged)");
    }

public:
    int64_t unstoredWrites() const override { return m_unstored; }

private:
    sqlite3* m_db;
    Log& m_log;
    std::string m_path;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    int m_batchDepth = 0;
    bool m_inTransaction = false;
    int m_pendingKeys = 0;
    int64_t m_unstored = 0;
    bool m_toldLoss = false;
};

struct Attempt {
    std::unique_ptr<SqlitePreferences> store;
    OpenFailure failure;
};

Attempt tryOpen(const std::string& path, Log& log, const SqlitePreferencesOptions& options) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        OpenFailure failure{db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return {nullptr, failure};
    }
    auto store = std::make_unique<SqlitePreferences>(db, log, path);
    if (auto failure = store->prepare(options.busyTimeoutMs)) return {nullptr, *failure};
    return {std::move(store), {}};
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
    return buffer;
}

// Moves the file and its journal/WAL aside; the shared-memory index is only
// a cache and is removed. Returns the new name, or empty when the move failed.
std::string moveAside(const std::string& path) {
    std::error_code ec;
    std::string target = path + ".corrupt-" + utcStamp();
    for (int n = 1; fs::exists(target, ec); ++n) target = path + ".corrupt-" + utcStamp() + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return {};
    for (const char* side : {"-wal", "-journal"}) {
        if (fs::exists(path + side, ec)) fs::rename(path + side, target + side, ec);
    }
    fs::remove(path + "-shm", ec);
    return target;
}

// Every row of an open store into `out`. False when a read failed.
bool copyRows(sqlite3* db, MemoryPreferences& out) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM preferences", -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        if (!key) continue;
        if (sqlite3_column_type(stmt, 1) == SQLITE_INTEGER) {
            out.setInt(key, sqlite3_column_int64(stmt, 1));
        } else if (sqlite3_column_type(stmt, 1) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            out.setString(key, std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 1))));
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// "file:" URI of a path: the characters a URI gives a meaning are escaped.
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

// The values of a file that cannot be written, read through a read-only
// connection. A WAL file in a read-only folder cannot make its shared-memory
// index, so the last try reads the file as immutable (what an unfinished
// WAL beside it holds is then not seen). None when nothing could be read.
std::unique_ptr<MemoryPreferences> readOnlyCopy(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return nullptr;
    for (const char* query : {"mode=ro", "mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        const std::string uri = fileUri(path, query);
        auto copy = std::make_unique<MemoryPreferences>();
        const bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
                        copyRows(db, *copy);
        sqlite3_close_v2(db);
        if (ok) return copy;
    }
    return nullptr;
}

// The store cannot be written: this run keeps its preferences in memory,
// starting from the file's values when they can be read. One error line.
std::unique_ptr<Preferences> inMemory(Log& log, const std::string& path, const std::string& why) {
    if (auto copy = readOnlyCopy(path)) {
        log.error("Preferences: cannot write " + path + " (" + why + "); its stored values were read, and this "
                  "run keeps changes in memory only");
        return copy;
    }
    log.error("Preferences: cannot open " + path + " (" + why + "); the file is left alone and this run keeps "
              "its preferences in memory only");
    return std::make_unique<MemoryPreferences>();
}

}  // namespace

std::unique_ptr<Preferences> openSqlitePreferences(const std::string& path, Log& log) {
    return openSqlitePreferences(path, log, SqlitePreferencesOptions{});
}

std::unique_ptr<Preferences> openSqlitePreferences(const std::string& path, Log& log,
                                                   const SqlitePreferencesOptions& options) {
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    Attempt first = tryOpen(path, log, options);
    if (first.store && first.store->readOnly()) {
        first.store.reset();
        return inMemory(log, path, "the file is read-only");
    }
    if (first.store) return std::move(first.store);
    if (!isCorruptCode(first.failure.code)) return inMemory(log, path, first.failure.message);

    const std::string movedTo = moveAside(path);
    if (movedTo.empty()) return inMemory(log, path, first.failure.message + "; moving it aside failed");
    Attempt fresh = tryOpen(path, log, options);
    if (!fresh.store) {
        return inMemory(log, path, first.failure.message + "; moved it to " + movedTo +
                                       " but a fresh store failed: " + fresh.failure.message);
    }
    log.error("Preferences: " + path + " is damaged (" + first.failure.message + "); moved it to " + movedTo +
              " and started a fresh store");
    return std::move(fresh.store);
}

}  // namespace platform
