/*
 * Turns game events into one flat text and passes them to the native side. The typed operations
 * build a parameter map and, like reportEventWithRunCount(), end in reportEvent(), which flattens
 * the map with paramText(), logs the text and makes the native call. The native class handle is
 * shared static state, created by the first event sent.
 */
#include "sdk/VEMUReport.h"

#include "platform/ProcessState.h"

std::string VEMUReport::javaClassName = VEMUNative::CLASS_NAME;
std::optional<VEMUJavaClass> VEMUReport::m_AJClass;

// The handle is built once from the name held at that moment. A later change to `javaClassName`
// has no effect until resetForTests() drops the handle.
const VEMUJavaClass& VEMUReport::javaClass() {
    if (!m_AJClass) m_AJClass.emplace(javaClassName);
    return *m_AJClass;
}

// A map holding RunCount = 3 gives "reporter,unity|RunCount,3"; a null or empty map gives just the
// prefix. A value of none leaves "key," with nothing after the comma, the same as an empty text.
std::string VEMUReport::paramText(const VEMUParamMap* eventParam) {
    std::string text = "reporter,unity";
    if (!eventParam) return text;
    // Keys and values go in as they are: the native side splits on "|" and
    // ",", so a value holding them is the sender's concern.
    for (const auto& [key, value] : *eventParam) text.append("|").append(key).append(",").append(VEMUUtil::text(value));
    return text;
}

void VEMUReport::reportEvent(const std::string& eventName, const VEMUParamMap* eventParam) {
    // Built once, so the logged text and the sent text are the same.
    std::string text = paramText(eventParam);
    VEMUUtil::VEMULog(VEMUUtil::LOG_TYPE_DEBUG, TAG, "reportEvent name " + eventName + " param " + text);
    VEMUNative::reportEvent(javaClass(), VD_UMENG, eventName, text);
}

void VEMUReport::reportEventWithRunCount(const std::string& eventName, VEMUParamMap* eventParam) {
    VEMUParamMap own;
    // `own` stands in when the caller gives no map, and it lives until reportEvent() has returned.
    VEMUParamMap* param = eventParam ? eventParam : &own;
    // The pair stays in the caller's map afterwards, so passing the same map a second time trips
    // the assert in add().
    param->add("RunCount", std::to_string(VEMUUtil::AppRunCount()));
    reportEvent(eventName, param);
}

void VEMUReport::reportLevel(const VEMUString& level, const VEMUString& status, const VEMUString& duration,
                             const VEMUString& user_level) {
    using U = VEMUUtil;
    // This line comes in addition to the one reportEvent() writes, so a level report logs two
    // lines.
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG,
               "reportLevel level " + U::text(level) + " status " + U::text(status) + " duration " +
                   U::text(duration) + " user_level " + U::text(user_level));
    // The temporary map lives until the call returns, which is long enough because reportEvent()
    // uses the pointer to it only during the call. The pairs are sent in the order written here.
    reportEvent("um_plus_game_level", VEMUParamMap{{"game_level", level},
                                                   {"game_status", status},
                                                   {"game_duration", duration},
                                                   {"game_user_level", user_level}});
}

void VEMUReport::reportPay(int cash, int source, int coin, const VEMUString& item, int amount,
                           const VEMUString& level, const VEMUString& user_level) {
    // Numbers become plain decimal text, while an absent item or level keeps its key and sends an
    // empty value.
    reportEvent("um_plus_game_pay", VEMUParamMap{{"game_cash", std::to_string(cash)},
                                                 {"game_source", std::to_string(source)},
                                                 {"game_coin", std::to_string(coin)},
                                                 {"game_item", item},
                                                 {"game_amount", std::to_string(amount)},
                                                 {"game_level", level},
                                                 {"game_user_level", user_level}});
}

void VEMUReport::reportBuy(const VEMUString& item, int amount, const VEMUString& coin, const VEMUString& level,
                           const VEMUString& user_level) {
    // `coin` is an optional text here, whereas reportPay() and reportBouns() take it as a number.
    reportEvent("um_plus_game_buy", VEMUParamMap{{"game_item", item},
                                                 {"game_amount", std::to_string(amount)},
                                                 {"game_coin", coin},
                                                 {"game_level", level},
                                                 {"game_user_level", user_level}});
}

void VEMUReport::reportUse(const VEMUString& item, int amount, const VEMUString& coin, const VEMUString& level,
                           const VEMUString& user_level) {
    // Keys and their order match reportBuy(); only the event name tells the two apart.
    reportEvent("um_plus_game_use", VEMUParamMap{{"game_item", item},
                                                 {"game_amount", std::to_string(amount)},
                                                 {"game_coin", coin},
                                                 {"game_level", level},
                                                 {"game_user_level", user_level}});
}

void VEMUReport::reportBouns(int source, int coin, const VEMUString& level, const VEMUString& user_level) {
    // The source goes under "game_bonus_source", not the "game_source" key that reportPay() uses.
    reportEvent("um_plus_game_bonus", VEMUParamMap{{"game_bonus_source", std::to_string(source)},
                                                   {"game_coin", std::to_string(coin)},
                                                   {"game_level", level},
                                                   {"game_user_level", user_level}});
}

void VEMUReport::resetForTests() {
    javaClassName = VEMUNative::CLASS_NAME;
    // Restoring the name alone would not be enough, since an existing handle would go on being
    // used.
    m_AJClass.reset();
}

namespace {
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("VEMUReport", platform::ProcessState::kState, &VEMUReport::resetForTests);
}  // namespace
