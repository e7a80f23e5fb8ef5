#pragma once
// VEMUReport: the SDK's static analytics reporter.
//
// Every analytics event of the system goes through reportEvent, which writes
// one log line and hands the event to the native "reportEvent" with its
// parameters flattened into one text: "reporter,unity" followed by
// "|" + key + "," + value for each pair in insertion order, unescaped (a
// value of none adds nothing after the comma). The typed operations build
// the parameter maps of the standard game events, keys in a fixed order.
// Main thread only.
#include <cassert>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/VEMUNativeBridge.h"
#include "sdk/VEMUUtil.h"

// Event parameters: string -> string (a value may be none), keeping the
// order in which pairs were added. A key is added at most once (adding a
// key twice is a programmer error, as for a dictionary's add).
class VEMUParamMap {
public:
    using Entry = std::pair<std::string, VEMUString>;

    VEMUParamMap() = default;
    VEMUParamMap(std::initializer_list<Entry> entries) {
        for (const auto& e : entries) add(e.first, e.second);
    }
    void add(const std::string& key, VEMUString value) {
        assert(!contains(key) && "key already in the parameter map");
        m_entries.emplace_back(key, std::move(value));
    }
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    const VEMUString* find(const std::string& key) const {
        for (const auto& e : m_entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};

class VEMUReport {
public:
    static constexpr const char* TAG = "VEMUUnityReport";
    static constexpr const char* VD_UMENG = "umeng";

    // Offered to games; no sender in this game.
    static constexpr const char* EVENTNAME_STARTBUTTONDOWN = "StartButtonDown";
    static constexpr const char* EVENTNAME_LEVELBUTTONDOWN = "LevelButtonDown";
    static constexpr const char* EVENTNAME_ADEVENT = "ADEVENT";
    static constexpr const char* EVENTNAME_ADSHOW = "ADSHOW";

    static constexpr const char* LEVEL_STATUS_ENTER = "0";
    static constexpr const char* LEVEL_STATUS_WIN = "1";
    static constexpr const char* LEVEL_STATUS_LOST = "-1";

    static constexpr int VIRCOIN_CHANNEL_REWARDVIDEO = 2;

    // Native class of the reports; its handle is made from it on first use.
    static std::string javaClassName;

    // Sends one event: logs "reportEvent name <name> param <text>" (level 1)
    // and calls the native "reportEvent" with none, "umeng", name, text.
    // eventParam nullptr = no map.
    static void reportEvent(const std::string& eventName, const VEMUParamMap* eventParam = nullptr);
    static void reportEvent(const std::string& eventName, const VEMUParamMap& eventParam) {
        reportEvent(eventName, &eventParam);
    }
    // Adds "RunCount" = AppRunCount to the map (a new one when nullptr; a
    // given map is changed in place and must not hold "RunCount" yet), then
    // reportEvent.
    static void reportEventWithRunCount(const std::string& eventName, VEMUParamMap* eventParam = nullptr);

    // The parameter text reportEvent sends for `eventParam`.
    static std::string paramText(const VEMUParamMap* eventParam);

    // "um_plus_game_level": game_level, game_status, game_duration,
    // game_user_level; logs "reportLevel level ... user_level ..." first.
    static void reportLevel(const VEMUString& level, const VEMUString& status, const VEMUString& duration,
                            const VEMUString& user_level);
    // "um_plus_game_pay": game_cash, game_source, game_coin, game_item,
    // game_amount, game_level, game_user_level.
    static void reportPay(int cash, int source, int coin, const VEMUString& item, int amount,
                          const VEMUString& level, const VEMUString& user_level);
    // "um_plus_game_buy": game_item, game_amount, game_coin, game_level, game_user_level.
    static void reportBuy(const VEMUString& item, int amount, const VEMUString& coin, const VEMUString& level,
                          const VEMUString& user_level);
    // "um_plus_game_use": same keys as buy.
    static void reportUse(const VEMUString& item, int amount, const VEMUString& coin, const VEMUString& level,
                          const VEMUString& user_level);
    // "um_plus_game_bonus": game_bonus_source, game_coin, game_level, game_user_level.
    static void reportBouns(int source, int coin, const VEMUString& level, const VEMUString& user_level);

    // Back to the state of a fresh process (class name, no handle).
    static void resetForTests();

private:
    static const VEMUJavaClass& javaClass();
    static std::optional<VEMUJavaClass> m_AJClass;
};
