#include <emscripten.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/Log.h"
#include "platform/web/Web.h"

// clang-format off
EM_JS(int, dom_storage_usable, (), {
    try {
        const probe = "dominoes.probe";
        window.localStorage.setItem(probe, "1");
        window.localStorage.removeItem(probe);
        return 1;
    } catch (e) {
        return 0;
    }
});
// 1 when stored values can be read (a full store still reads; a blocked one throws).
EM_JS(int, dom_storage_readable, (), {
    try {
        window.localStorage.getItem("dominoes.probe");
        return 1;
    } catch (e) {
        return 0;
    }
});
// Tells the player, in the page's language, that progress is not kept (page.js).
EM_JS(void, dom_storage_refused, (), {
    const page = window.dominoesPage;
    if (page && typeof page.storageRefused === "function") page.storageRefused();
});
// A malloc'd UTF-8 copy of the stored value, or 0 when there is none.
EM_JS(char*, dom_storage_get, (const char* key), {
    let value = null;
    try { value = window.localStorage.getItem("dominoes:" + UTF8ToString(key)); } catch (e) {}
    if (value === null) return 0;
    const size = lengthBytesUTF8(value) + 1;
    const out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
// 1 when kept, 0 when the browser refused (storage full, blocked).
EM_JS(int, dom_storage_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem("dominoes:" + UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});
EM_JS(int, dom_storage_remove, (const char* key), {
    try {
        window.localStorage.removeItem("dominoes:" + UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

namespace platform {

namespace {

// localStorage, read as long as the browser lets it be read. A write the
// browser refuses (storage full, a read-only store) is kept in memory for the
// rest of the visit, so the game goes on from what it wrote and nothing stored
// before is thrown away; the player is told once (refused()).
class WebPreferences : public Preferences {
public:
    WebPreferences(Log& log, bool writable) : m_log(log) {
        if (!writable) refused("the browser's storage is full or read-only: stored values are read, new ones kept "
                               "for this visit only");
    }

    std::optional<std::string> getString(const std::string& key) const override {
        const auto value = read(key);
        if (!value || value->rfind("s:", 0) != 0) return std::nullopt;
        return value->substr(2);
    }

    int64_t getInt(const std::string& key, int64_t defaultValue) const override {
        const auto value = read(key);
        if (!value || value->rfind("i:", 0) != 0) return defaultValue;
        return parseInt(*value).value_or(defaultValue);
    }

    bool hasKey(const std::string& key) const override { return read(key).has_value(); }

    Value get(const std::string& key) const override {
        const auto value = read(key);
        if (!value) return {};
        if (value->rfind("s:", 0) == 0) return value->substr(2);
        return parseInt(*value).value_or(0);
    }

    void setString(const std::string& key, const std::string& value) override {
        write(key, "s:" + value);
        notify(key, value);
    }

    void setInt(const std::string& key, int64_t value) override {
        write(key, "i:" + std::to_string(value));
        notify(key, value);
    }

    void remove(const std::string& key) override {
        if (dom_storage_remove(key.c_str())) {
            m_unsaved.erase(key);
        } else {
            m_unsaved[key] = std::nullopt;
            refused("the browser refused to delete '" + key + "' from its storage; it reads as absent for this visit");
        }
        m_warned.erase(key);
        notify(key, std::monostate{});
    }

private:
    static std::optional<int64_t> parseInt(const std::string& stored) {
        int64_t number = 0;
        const char* first = stored.data() + 2;
        const char* last = stored.data() + stored.size();
        const auto [end, error] = std::from_chars(first, last, number);
        if (error != std::errc() || end != last || first == last) return std::nullopt;
        return number;
    }

    // The stored form when it is one of the two this store writes; anything
    // else (written by hand, by another program) is absent, said once.
    std::optional<std::string> read(const std::string& key) const {
        if (const auto kept = m_unsaved.find(key); kept != m_unsaved.end()) return kept->second;
        char* raw = dom_storage_get(key.c_str());
        if (!raw) return std::nullopt;
        std::string value(raw);
        std::free(raw);
        const bool text = value.rfind("s:", 0) == 0;
        const bool number = value.rfind("i:", 0) == 0 && parseInt(value).has_value();
        if (text || number) return value;
        if (m_warned.insert(key).second)
            m_log.warning("prefs: the stored value of '" + key + "' is neither a string nor an integer; read as absent");
        return std::nullopt;
    }

    void write(const std::string& key, const std::string& stored) {
        m_warned.erase(key);
        if (dom_storage_set(key.c_str(), stored.c_str())) {
            m_unsaved.erase(key);
            return;
        }
        m_unsaved[key] = stored;
        refused("the browser refused to store '" + key + "' (storage full or blocked); it is kept for this visit only");
    }

    // One line and one notice for the visit, at the first refusal.
    void refused(const std::string& line) {
        if (m_told) return;
        m_told = true;
        m_log.error("prefs: " + line);
        dom_storage_refused();
    }

    Log& m_log;
    mutable std::set<std::string> m_warned;
    std::map<std::string, std::optional<std::string>> m_unsaved;  // refused writes (nullopt: removed)
    bool m_told = false;
};

}  // namespace

std::unique_ptr<Preferences> openWebPreferences(Log& log) {
    if (!dom_storage_readable()) {
        log.error("prefs: the browser's storage is not available; preferences are kept in memory for this visit");
        dom_storage_refused();
        return std::make_unique<MemoryPreferences>();
    }
    return std::make_unique<WebPreferences>(log, dom_storage_usable() != 0);
}

}  // namespace platform
