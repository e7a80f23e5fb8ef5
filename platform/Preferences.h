#pragma once
// Key-value preferences: string and integer values in one flat name space.
//
// Contract
// - Absent string keys read as std::nullopt ("none"); absent ints read as the
//   caller's default. A key holds one value: writing an int over a string
//   replaces it, and reading it with the other type answers as absent.
// - Outside a batch, every write and delete is durable before it returns (its
//   own transaction). Inside a batch (beginBatch .. endBatch, the app's frame),
//   the writes share one transaction that endBatch commits: durable when
//   endBatch returns. Reads see every write at once, committed or not.
// - Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

class Log;

class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual int64_t getInt(const std::string& key, int64_t defaultValue) const = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    // The stored value of either type (none when absent), without a line for
    // a type the caller did not expect: for readers that check the type
    // themselves and say what they do about it.
    using Value = std::variant<std::monostate, std::string, int64_t>;
    virtual Value get(const std::string& key) const {
        if (!hasKey(key)) return {};
        if (std::optional<std::string> text = getString(key)) return *text;
        return getInt(key, 0);
    }
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setInt(const std::string& key, int64_t value) = 0;
    virtual void remove(const std::string& key) = 0;

    // Batches nest; the outermost endBatch commits. Stores without
    // transactions (memory) ignore them. PreferencesBatch pairs the calls.
    virtual void beginBatch() {}
    virtual void endBatch() {}

    // Writes and deletes this store took but could not keep on disk (a full
    // disk, an I/O error): 0 for stores that cannot fail.
    virtual int64_t unstoredWrites() const { return 0; }

    // Called after every write and delete (value none for a delete); the
    // events file records them. One observer; empty function to clear.
    using Observer = std::function<void(const std::string& key, const Value& value)>;
    void setObserver(Observer observer) { m_observer = std::move(observer); }

protected:
    void notify(const std::string& key, const Value& value) const {
        if (m_observer) m_observer(key, value);
    }

private:
    Observer m_observer;
};

class PreferencesBatch {
public:
    explicit PreferencesBatch(Preferences& prefs) : m_prefs(prefs) { m_prefs.beginBatch(); }
    ~PreferencesBatch() { m_prefs.endBatch(); }
    PreferencesBatch(const PreferencesBatch&) = delete;
    PreferencesBatch& operator=(const PreferencesBatch&) = delete;

private:
    Preferences& m_prefs;
};

// Memory-only store: the test double, and the fallback when the file cannot open.
class MemoryPreferences : public Preferences {
public:
    std::optional<std::string> getString(const std::string& key) const override;
    int64_t getInt(const std::string& key, int64_t defaultValue) const override;
    bool hasKey(const std::string& key) const override;
    Value get(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    void setInt(const std::string& key, int64_t value) override;
    void remove(const std::string& key) override;

private:
    std::map<std::string, std::variant<std::string, int64_t>> m_values;
};

// SQLite file store (docs/preferences.md). A busy file is waited for (busy
// timeout); a file SQLite reports corrupt or not a database is moved aside to
// "<path>.corrupt-<UTC timestamp>" (one error line) and a fresh store is made;
// any other failure to open leaves the file alone and runs on memory (one error
// line): a copy of the file's values when it can still be read (a read-only
// file or folder), empty otherwise. The folder of `path` is created when missing. A write that fails after
// the store opened (disk full, busy past the timeout) is lost and counted
// (unstoredWrites()); the first failure of a run writes one error line saying
// what was lost and what was kept, later ones only count. Reads answer as
// absent. Never throws. `log` must outlive the store.
struct SqlitePreferencesOptions {
    int busyTimeoutMs = 2000;  // how long a write waits for another connection's lock
};
std::unique_ptr<Preferences> openSqlitePreferences(const std::string& path, Log& log);
std::unique_ptr<Preferences> openSqlitePreferences(const std::string& path, Log& log,
                                                   const SqlitePreferencesOptions& options);

}  // namespace platform
