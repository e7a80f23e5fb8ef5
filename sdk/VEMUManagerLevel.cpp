// VEMUManager level tracking, the ad facade over the ad manager's placements
// and the end-of-level ad policy (lowest level, level-end countdown, cooling).
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "platform/Json.h"
#include "platform/Services.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMUReport.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertListener.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertPlacement.h"

// Keeps the start time of each level, reports level starts and ends, and decides at a level end
// whether an interstitial is shown. levelSuccess and levelFailure share levelEnd, which runs
// showOrLoadAdvertmentByParam only when its caller allows an ad. That policy tests the lowest
// level, the countdown and the cooling time in this order, then lets the ad facade show or load.
// The countdown is held in the preferences, while start times, parameters and show times live in
// memory. levelStart comes first: it sets the start time and number that levelEnd falls back on
// and requests the ad early.
std::map<std::string, int64_t> VEMUManager::m_levelTimeDic;
// Number given to the latest levelStart, 0 before one. levelEnd and the policy use it when they
// are passed a negative number.
int VEMUManager::m_levelNum = 0;
// No value means the table has not been built yet, which differs from a built table without
// entries. readAdvertParam fills it once and quietParam only looks at it.
std::optional<std::map<std::string, std::string>> VEMUManager::m_advertParam;
// Ticks of the last policy show by placement. ifAdvertShowCooled creates the entry with 0, and
// setAdvertShowCoolingTime later overwrites it but never adds one.
std::map<std::string, int64_t> VEMUManager::m_advertCoolingTimeTable;

namespace {

using U = VEMUUtil;

constexpr int64_t kTicksPerMillisecond = platform::kTicksPerSecond / 1000;

void debugLine(const std::string& msg) { U::VEMULog(U::LOG_TYPE_DEBUG, VEMUManager::TAG, msg); }

int64_t nowTicks() { return platform::Services::clock().localNowTicks(); }

// A whole decimal integer in int range: an optional sign and digits, nothing else.
std::optional<int> parseDecimal(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars accepts a minus sign but no plus, so the plus is skipped by hand. "+5" gives
    // 5, while "+-5" would pass as -5 without the check for a minus after it.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // An empty text or a number beyond int sets ec, and trailing characters leave end short of
    // last. So "", "99999999999" and "3 " all give none rather than a partial value.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string paramKey(const std::string& placement, const char* suffix) {
    return std::string(VEMUManager::ADVERTPARAM_PREFIX) + "_" + placement + "_" + suffix;
}

// The level-end countdown lives in the preferences under the same name as
// the level interval's configuration key.
std::string countdownKey(const std::string& placement) {
    return paramKey(placement, VEMUManager::ADVERTPARAM_LI_SUFFIX);
}

// Null covers three cases alike: the SDK is not initialised, there is no ad manager, or the
// manager has no such placement. The facade methods turn it into false.
AdvertPlacement* findPlacement(const std::string& name) {
    if (!VEMUManager::requireInit("ad placement " + name)) return nullptr;
    AdvertManager* manager = VEMUManager::m_adManager;
    AdvertPlacement* placement = manager ? manager->getPlacement(name) : nullptr;
    if (!placement) debugLine("can not find placement name " + name);
    return placement;
}

// The component of the host object that listens to its ads, if any.
AdvertListener* listenerOf(const VEMUManager::HostObject& hostObject) {
    engine::GameObject* host = hostObject.get();
    return host ? host->getComponent<AdvertListener>() : nullptr;
}

// The last end-of-level decision, for the events file's "adpolicy" line.
struct PolicyDecision {
    std::string reason;  // "lowest_level", "interval", "cooling", "not_ready", "shown"
    int lowest = 0, interval = 0, coolingTime = 0;
    int64_t countdownBefore = -1, countdownAfter = -1;
    std::optional<int64_t> secondsSinceShow;  // none: no show by the policy in this run
};
// showOrLoadAdvertmentByParam assigns a blank decision here before filling it, so no figures carry
// over from the level end before. levelEnd must read it right after that call.
PolicyDecision g_decision;
// Time of each placement's last show by the policy in this run (the cooling
// table keeps it only while a cooling time is set).
std::map<std::string, int64_t> g_lastPolicyShow;

// A policy parameter for the record only: no log line, and the parameter
// table is not built by it (that happens at the policy's own first use).
int quietParam(const std::string& placement, const char* suffix) {
    const std::string key = paramKey(placement, suffix);
    std::optional<std::string> text;
    // Once the table exists it is the source, even for a key it lacks, so the record shows the
    // figures the policy works with. The document is searched only before that.
    if (VEMUManager::m_advertParam) {
        auto it = VEMUManager::m_advertParam->find(key);
        if (it != VEMUManager::m_advertParam->end()) text = it->second;
    } else if (VEMUManager::m_gbcfgJson) {
        for (const auto& [k, value] : platform::jsonEntries(*VEMUManager::m_gbcfgJson))
            if (k == key) text = platform::jsonValueText(value).value_or(std::string());
    }
    // A missing key and a text that is not a decimal integer both give 0, as in getAdvertIntParam,
    // but without its warning.
    return text ? parseDecimal(*text).value_or(0) : 0;
}

std::optional<int64_t> secondsSinceShow(const std::string& placement) {
    auto it = g_lastPolicyShow.find(placement);
    if (it == g_lastPolicyShow.end()) return std::nullopt;
    // Integer division drops the fraction: 59.9 seconds count as 59.
    return (nowTicks() - it->second) / platform::kTicksPerSecond;
}

// One "adpolicy" line per level end: whether the end-of-level interstitial
// was shown, why, and the figures behind the answer.
void recordDecision(int levelNum, bool shown, const PolicyDecision& d) {
    nlohmann::ordered_json event;
    event["kind"] = "adpolicy";
    event["level"] = levelNum;
    event["shown"] = shown;
    event["reason"] = d.reason;
    event["placement"] = VEMUManager::AD_LEVELEND_INTERTISITIAL;
    event["lowestLevel"] = d.lowest;
    event["interval"] = d.interval;
    event["countdownBefore"] = d.countdownBefore;
    event["countdownAfter"] = d.countdownAfter;
    // A placement without a policy show in this run is written as JSON null, which keeps it apart
    // from 0, a show less than a second ago.
    event["secondsSinceShow"] = d.secondsSinceShow ? nlohmann::ordered_json(*d.secondsSinceShow) : nullptr;
    event["coolingTime"] = d.coolingTime;
    platform::Services::events().record(std::move(event));
}

void levelEnd(const VEMUManager::HostObject& hostObject, VEMUString level, int levelNum, VEMUString duration,
              const VEMUString& user_level, bool ifShowAd, bool won) {
    // The text and the number are replaced together, so the two always name the same level. With
    // level "7" and levelNum -1 after a levelStart numbered 12, the end is reported as level "12".
    if (!level || levelNum < 0) {
        levelNum = VEMUManager::m_levelNum;
        level = std::to_string(levelNum);
    }
    // Must follow the replacement above, since the start time is looked up under the final level
    // text. A duration passed by the caller is kept as it is.
    if (!duration) duration = VEMUManager::getLevelDuration(*level);
    debugLine(std::string(won ? "levelsuccess level " : "levelfailure level ") + *level + " duration " + *duration +
              " ifShowAd " + U::boolText(ifShowAd));
    VEMUReport::reportLevel(level, won ? VEMUReport::LEVEL_STATUS_WIN : VEMUReport::LEVEL_STATUS_LOST, duration,
                            user_level);
    VEMUReport::reportEvent("level" + *level + (won ? "_success" : "_fail"));
    const std::string placement = VEMUManager::AD_LEVELEND_INTERTISITIAL;
    if (!ifShowAd) {
        // The caller allows no ad here (this game: every lost level).
        PolicyDecision d;
        d.reason = "loss";
        d.lowest = quietParam(placement, VEMUManager::ADVERTPARAM_LL_SUFFIX);
        d.interval = quietParam(placement, VEMUManager::ADVERTPARAM_LI_SUFFIX);
        d.coolingTime = quietParam(placement, VEMUManager::ADVERTPARAM_LCT_SUFFIX);
        // The countdown is read but not lowered, so a level end without permission for an ad does
        // not bring the next one closer. Before and after are therefore equal in the record.
        d.countdownBefore = d.countdownAfter = U::getPreferenceInt(countdownKey(placement));
        d.secondsSinceShow = secondsSinceShow(placement);
        recordDecision(levelNum, false, d);
        return;
    }
    VEMUReport::reportEvent("iner_arrive");
    // The policy gets the number settled above, and its answer is true only when the ad was really
    // asked to show and accepted. Starting a load counts as false, so "iner_trigger" is not
    // reported for it.
    const bool shown = VEMUManager::showOrLoadAdvertmentByParam(placement, hostObject, levelNum);
    if (shown) VEMUReport::reportEvent("iner_trigger");
    recordDecision(levelNum, shown, g_decision);
}

}  // namespace

// ---------------------------------------------------------------- levels

void VEMUManager::levelStart(const HostObject& hostObject, const std::string& level, int levelNum,
                             const VEMUString& user_level) {
    if (!requireInit("levelStart " + level)) return;
    debugLine("levelstart level " + level);
    // Starting the same level again overwrites its time, so a retry is measured from its own
    // start.
    m_levelTimeDic[level] = nowTicks();
    m_levelNum = levelNum;
    // Requests the interstitial while the level is being played, so that it has time to load
    // before levelEnd wants it. A placement that already has an ad is left alone.
    if (!isLoadAdvertment(AD_LEVELEND_INTERTISITIAL)) loadAdvertment(AD_LEVELEND_INTERTISITIAL, hostObject);
    VEMUReport::reportLevel(level, VEMUReport::LEVEL_STATUS_ENTER, std::string("0"), user_level);
    VEMUReport::reportEvent("level" + level + "_enter");
}

void VEMUManager::levelSuccess(const HostObject& hostObject, VEMUString level, int levelNum, VEMUString duration,
                               const VEMUString& user_level, bool ifShowAd) {
    // The check comes before levelEnd, which makes none of its own before it reports.
    if (!requireInit("levelSuccess " + U::text(level))) return;
    levelEnd(hostObject, std::move(level), levelNum, std::move(duration), user_level, ifShowAd, true);
}

void VEMUManager::levelFailure(const HostObject& hostObject, VEMUString level, int levelNum, VEMUString duration,
                               const VEMUString& user_level, bool ifShowAd) {
    if (!requireInit("levelFailure " + U::text(level))) return;
    levelEnd(hostObject, std::move(level), levelNum, std::move(duration), user_level, ifShowAd, false);
}

// Milliseconds since the levelStart with the same text, or "0" when there was none. The entry
// stays in the table, so asking again later gives a larger figure.
std::string VEMUManager::getLevelDuration(const std::string& level) {
    auto it = m_levelTimeDic.find(level);
    if (it == m_levelTimeDic.end()) return "0";
    return std::to_string((nowTicks() - it->second) / kTicksPerMillisecond);
}

// ---------------------------------------------------------------- ad facade

bool VEMUManager::isLoadAdvertment(const std::string& placementname) {
    if (!requireInit("isLoadAdvertment " + placementname)) return false;
    AdvertPlacement* placement = findPlacement(placementname);
    if (!placement) return false;
    // Asked once for the line and once for the result: asking may start the
    // reload of an expired ad, so the two answers can differ.
    debugLine("isLoadAdvertment placement " + placementname + " return " + U::boolText(placement->isLoaded()));
    return placement->isLoaded();
}

bool VEMUManager::loadAdvertment(const std::string& placementname, const HostObject& hostObject) {
    // Without a listener of its own the call takes the one on the host object, which may be null
    // and is passed on as such.
    return loadAdvertment(placementname, hostObject, listenerOf(hostObject));
}

bool VEMUManager::loadAdvertment(const std::string& placementname, const HostObject& hostObject,
                                 AdvertListener* listener) {
    if (!requireInit("loadAdvertment " + placementname)) return false;
    AdvertPlacement* placement = findPlacement(placementname);
    // A missing placement ends the expression before load is called, so the result is false
    // instead of a null access.
    return placement && placement->load(hostObject, listener);
}

bool VEMUManager::showAdvertment(const std::string& placementname, const HostObject& hostObject) {
    return showAdvertment(placementname, hostObject, listenerOf(hostObject));
}

bool VEMUManager::showAdvertment(const std::string& placementname, const HostObject& hostObject,
                                 AdvertListener* listener) {
    if (!requireInit("showAdvertment " + placementname)) return false;
    AdvertPlacement* placement = findPlacement(placementname);
    return placement && placement->show(hostObject, listener);
}

bool VEMUManager::showOrLoadAdvertment(const std::string& placement, const HostObject& hostObject) {
    return showOrLoadAdvertment(placement, hostObject, listenerOf(hostObject));
}

bool VEMUManager::showOrLoadAdvertment(const std::string& placement, const HostObject& hostObject,
                                       AdvertListener* listener) {
    if (!requireInit("showOrLoadAdvertment " + placement)) return false;
    // True comes back only from a show that was accepted. When nothing is loaded the method starts
    // a load and returns false, so the caller has to ask again at a later occasion.
    if (isLoadAdvertment(placement)) {
        // Reported before the show is tried, so the event stands for an attempt and is sent even
        // when showAdvertment then returns false.
        VEMUReport::reportEvent("ADSHOW_" + placement + "_show");
        return showAdvertment(placement, hostObject, listener);
    }
    VEMUReport::reportEvent("ADSHOW_" + placement + "_load");
    loadAdvertment(placement, hostObject, listener);
    return false;
}

bool VEMUManager::loadAdvertmentIfNot(const std::string& placement, const HostObject& hostObject) {
    return loadAdvertmentIfNot(placement, hostObject, listenerOf(hostObject));
}

bool VEMUManager::loadAdvertmentIfNot(const std::string& placement, const HostObject& hostObject,
                                      AdvertListener* listener) {
    if (!requireInit("loadAdvertmentIfNot " + placement)) return false;
    // True means an ad is ready now. After a load request the answer is false whatever
    // loadAdvertment returned.
    if (isLoadAdvertment(placement)) return true;
    loadAdvertment(placement, hostObject, listener);
    return false;
}

// ---------------------------------------------------------------- policy

void VEMUManager::readAdvertParam() {
    if (m_advertParam) return;
    // The table is created before the document is checked, so a null document leaves an empty
    // table and every parameter reads as 0. It is not built again until m_advertParam is reset, as
    // resetLevelState does.
    m_advertParam.emplace();
    if (!m_gbcfgJson) return;
    const std::string prefix = ADVERTPARAM_PREFIX;
    for (const auto& [key, value] : platform::jsonEntries(*m_gbcfgJson)) {
        // Keeps only keys that begin with the prefix. A value without a text form is stored as an
        // empty string, which getAdvertIntParam then reports as no integer.
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        (*m_advertParam)[key] = platform::jsonValueText(value).value_or(std::string());
    }
}

int VEMUManager::getAdvertIntParam(const std::string& paramName) {
    readAdvertParam();
    auto it = m_advertParam->find(paramName);
    // An absent parameter is normal and gives 0 without a warning. For the policy 0 means no
    // lowest level above 0, no interval and no cooling time.
    if (it == m_advertParam->end()) return 0;
    if (std::optional<int> value = parseDecimal(it->second)) return *value;
    U::VEMULog(U::LOG_TYPE_WARNING, TAG,
               "getAdvertIntParam " + paramName + " value " + it->second + " is not a decimal integer, use 0");
    return 0;
}

int VEMUManager::getAdvertParamLowestLevel(const std::string& placement) {
    return getAdvertIntParam(paramKey(placement, ADVERTPARAM_LL_SUFFIX));
}

int VEMUManager::getAdvertParamLevelInterval(const std::string& placement) {
    return getAdvertIntParam(paramKey(placement, ADVERTPARAM_LI_SUFFIX));
}

int VEMUManager::getAdvertParamLevelCoolingTime(const std::string& placement) {
    return getAdvertIntParam(paramKey(placement, ADVERTPARAM_LCT_SUFFIX));
}

bool VEMUManager::ifAdvertShowCooled(const std::string& placement) {
    const int coolingTime = getAdvertParamLevelCoolingTime(placement);
    // Zero or a negative value switches cooling off, and no table entry is made, so
    // setAdvertShowCoolingTime does nothing for this placement.
    if (coolingTime <= 0) {
        debugLine("ifAdvertShowCooled not set return true " + placement);
        return true;
    }
    auto it = m_advertCoolingTimeTable.find(placement);
    if (it == m_advertCoolingTimeTable.end()) {
        debugLine("ifAdvertShowCooled first check return true " + placement);
        // The entry has to exist for setAdvertShowCoolingTime to store a show. If no show follows,
        // the 0 stays and the elapsed time counts from tick 0, far beyond ordinary cooling times.
        m_advertCoolingTimeTable[placement] = 0;
        return true;
    }
    const int64_t elapsed = (nowTicks() - it->second) / platform::kTicksPerSecond;
    debugLine("ifAdvertShowCooled elapse " + std::to_string(elapsed) + " seconds coolingtime " +
              std::to_string(coolingTime));
    // The comparison is strict and in whole seconds: with a cooling time of 60, an elapsed 60 is
    // still cooling and 61 is not.
    return elapsed > coolingTime;
}

void VEMUManager::setAdvertShowCoolingTime(const std::string& placement) {
    auto it = m_advertCoolingTimeTable.find(placement);
    // No entry means that ifAdvertShowCooled has not checked this placement with a cooling time
    // set, so there is nothing to keep.
    if (it == m_advertCoolingTimeTable.end()) return;
    const int64_t now = nowTicks();
    debugLine("setAdvertShowCoolingTime " + std::to_string(now) + " placement " + placement);
    it->second = now;
}

bool VEMUManager::showOrLoadAdvertmentByParam(const std::string& placement, const HostObject& hostObject,
                                               int level) {
    if (!requireInit("showOrLoadAdvertmentByParam " + placement)) return false;
    const int lowest = getAdvertParamLowestLevel(placement);
    const int interval = getAdvertParamLevelInterval(placement);
    if (level < 0) level = m_levelNum;
    debugLine("showOrLoadAdvertmentByParam advert param lowerlevel " + std::to_string(lowest) + " levelinterval " +
              std::to_string(interval) + " level " + std::to_string(level) + " placement " + placement);
    const std::string key = countdownKey(placement);
    PolicyDecision& d = g_decision;
    d = PolicyDecision();
    d.lowest = lowest;
    d.interval = interval;
    // Both start equal, and only store changes the second. A return without store thus records an
    // unchanged countdown.
    d.countdownBefore = d.countdownAfter = U::getPreferenceInt(key);
    d.secondsSinceShow = secondsSinceShow(placement);
    d.coolingTime = quietParam(placement, ADVERTPARAM_LCT_SUFFIX);
    // Writes the preference and the record together, so the "adpolicy" line shows what was really
    // stored.
    auto store = [&](int value) {
        U::setPreferenceInt(key, value);
        d.countdownAfter = value;
    };
    // Tested before the countdown is touched, so levels below the lowest do not use it up. With a
    // lowest level of 5, level 4 returns here and level 5 goes on.
    if (level < lowest) {
        d.reason = "lowest_level";
        return false;
    }

    // Kept in int range: a countdown that only ever fails to meet a ready ad
    // keeps counting down.
    const int remaining = static_cast<int>(std::max<int64_t>(d.countdownBefore - 1, INT_MIN));
    debugLine("showOrLoadAdvertmentByParam interval is " + std::to_string(remaining));
    // With an interval of 3 a show stores 3. The next two level ends store 2 and 1 and stop here,
    // and the third reaches 0 and may show.
    if (remaining > 0) {
        d.reason = "interval";
        store(remaining);
        return false;
    }
    if (!ifAdvertShowCooled(placement)) {
        d.reason = "cooling";
        // Storing 1 makes the next level end compute 0, so it goes straight to the cooling check
        // again instead of waiting a whole interval.
        store(1);
        return false;
    }
    if (showOrLoadAdvertment(placement, hostObject)) {
        // Relies on ifAdvertShowCooled having run just above, which created the entry when a
        // cooling time is set. Both show times are taken only after an accepted show, so a failed
        // one starts no cooling.
        setAdvertShowCoolingTime(placement);
        g_lastPolicyShow[placement] = nowTicks();
        d.reason = "shown";
        store(interval);
        return true;
    }
    d.reason = "not_ready";
    // Stores 0 or less, so the ad stays due and each later level end at or above the lowest level
    // tries again, subject to cooling. The full interval starts only after a show.
    store(remaining);
    return false;
}

// ---------------------------------------------------------------- callback parameters

int VEMUManager::parseAdvertParam(const std::string& param, std::string& placement) {
    const size_t bar = param.find('|');
    if (bar == std::string::npos) {
        placement = param;
        U::VEMULog(U::LOG_TYPE_WARNING, TAG, "parseAdvertParam param " + param + " without |, return -1");
        return -1;
    }
    placement = param.substr(0, bar);
    const size_t next = param.find('|', bar + 1);
    // Takes the text between the first and second bar, or up to the end when there is only one.
    // "inter|5|x" and "inter|5" both give placement "inter" and number 5.
    const std::string number = param.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    if (std::optional<int> value = parseDecimal(number)) return *value;
    U::VEMULog(U::LOG_TYPE_WARNING, TAG,
               "parseAdvertParam param " + param + " number " + number + " is not a decimal integer, return -1");
    return -1;
}

VEMUString VEMUManager::getPlacementByCallbackParam(const VEMUString& param) {
    if (!param) return std::nullopt;
    // Without a bar, find returns npos and substr keeps the whole text, the same placement that
    // parseAdvertParam yields.
    return param->substr(0, param->find('|'));
}

// Clears what is kept in memory only. The countdown in the preferences survives, and g_decision
// needs no reset because each policy run assigns it anew.
void VEMUManager::resetLevelState() {
    m_levelTimeDic.clear();
    m_levelNum = 0;
    m_advertParam.reset();
    m_advertCoolingTimeTable.clear();
    g_lastPolicyShow.clear();
}
