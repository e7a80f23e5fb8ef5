/*
 * Keeps the state of one ad unit between the placement's calls and the network's answers. A load
 * stores the host and listener; the answer comes back through a baseOn hook, which updates the
 * state, tells the listener and in most cases reports an event. Loaded() and baseOnShowed() start
 * reloads themselves, through the virtual load(), when an ad is too old or shown often enough. In
 * load-and-show mode baseOnLoaded() goes straight on to show().
 */
#include "sdk/advertisement/AdvertBaseController.h"

#include <algorithm>
#include <climits>

#include "platform/Services.h"
#include "sdk/VEMUReport.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertTimers.h"

namespace {
using U = VEMUUtil;
}  // namespace

AdvertBaseController::AdvertBaseController(const platform::JsonValue& cfgObj, const std::string& appName,
                                           const std::string& appDesc, bool ifDebug)
    : m_cfgObj(cfgObj), m_appName(appName), m_appDesc(appDesc), m_ifDebug(ifDebug) {
    m_id = platform::jsonText(m_cfgObj, CFG_TAG_ADID);
    const std::optional<int> loadSecond = platform::jsonInt32(m_cfgObj, CFG_TAG_ADLOADSECOND);
    const std::optional<int> showTimes = platform::jsonInt32(m_cfgObj, CFG_TAG_ADSHOWTIMES);
    // Left at 0, loadSecond means no age limit in Loaded(), and showTimes means no reload after a
    // number of shows.
    if (loadSecond) m_validLoadSeconds = *loadSecond;
    if (showTimes) m_validShowTimes = *showTimes;
    if (!loadSecond || !showTimes)
        U::VEMULog(U::LOG_TYPE_WARNING, TAG,
                   "adList entry " + U::text(m_id) + " without integer loadSecond or showTimes, 0 used");
}

VEMUString AdvertBaseController::ID() const { return m_ifDebug && m_testid ? m_testid : m_id; }

std::string AdvertBaseController::EventTagName() const {
    return m_source + "-" + AdvertManager::getAdTtypeString(m_type);
}

// Compares the configured id rather than ID(), so two units that share a test id in debug mode
// still differ.
bool AdvertBaseController::Equals(const AdvertBaseController& controller) const {
    return m_type == controller.m_type && m_source == controller.m_source && m_id == controller.m_id;
}

void AdvertBaseController::baseLog(int level, const std::string& suffix) const {
    U::VEMULog(level, TAG, m_controllerName + " ID " + U::text(ID()) + " source " + m_source + suffix);
}

void AdvertBaseController::report(const char* eventName, const VEMUString& value) const {
    VEMUParamMap params;
    params.add(EVENT_TAG_ADID, ID());
    params.add(EVENT_TAG_NAME, std::string(eventName));
    if (value) params.add(EVENT_TAG_VALUE, value);
    VEMUReport::reportEvent(EventTagName(), params);
}

// An empty argument keeps the earlier host or listener, so a call may pass just what changed.
void AdvertBaseController::keep(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (hostObject) m_hostObject = hostObject;
    if (listener) m_listener = listener;
}

bool AdvertBaseController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    baseLog(U::LOG_TYPE_DEBUG, " load called");
    keep(hostObject, listener);
    return true;
}

bool AdvertBaseController::startLoad(const HostObject& hostObject, AdvertControllerListener* listener) {
    // The qualified call avoids virtual dispatch: a derived load() that begins with startLoad()
    // would otherwise call itself without end.
    AdvertBaseController::load(hostObject, listener);
    // The new host and listener are already stored here, so the answer to the running request
    // reaches them.
    if (m_state == STATE_LOADING) return false;
    m_state = STATE_LOADING;
    return true;
}

// Answers from type and age alone and does not look at m_state. A false answer has a side effect,
// since it has already asked for a reload.
bool AdvertBaseController::Loaded() {
    baseLog(U::LOG_TYPE_DEBUG, " isload called");
    if (m_type == AdvertManager::ADTYPE_SPLASH || m_type == AdvertManager::ADTYPE_BANNER) return true;
    if (m_validLoadSeconds <= 0) return true;
    // Ticks are 100 ns, so this counts tenths of a millisecond.
    int64_t elapsed = (platform::Services::clock().localNowTicks() - m_loadDate) / 1000;
    // The limit itself still counts as fresh. A loadSecond of 36000000 tenths of a millisecond
    // keeps an ad for one hour.
    if (elapsed <= m_validLoadSeconds) return true;
    baseLog(U::LOG_TYPE_ERROR, " CacheTime touch, reload");
    load(m_hostObject, m_listener.get());
    return false;
}

bool AdvertBaseController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    baseLog(U::LOG_TYPE_DEBUG, " show called");
    keep(hostObject, listener);
    return Loaded();
}

bool AdvertBaseController::loadAndShow(const HostObject& hostObject, AdvertControllerListener* listener) {
    baseLog(U::LOG_TYPE_DEBUG, " loadandshow called");
    keep(hostObject, listener);
    // Set before Loaded() and load(), so that an ad arriving from either is shown by
    // baseOnLoaded().
    m_ifLoadAndShow = true;
    if (Loaded()) return show(hostObject, listener);
    // Loaded() may have called load() just before; in a controller that uses startLoad() the
    // loading state keeps this call from sending a second request.
    return load(hostObject, listener);
}

bool AdvertBaseController::close() {
    baseLog(U::LOG_TYPE_DEBUG, " close called");
    m_hostObject = nullptr;
    return true;
}

// The timer's callback holds a bare this, so it must not outlive the controller.
AdvertBaseController::~AdvertBaseController() { AdvertTimers::cancel(m_silenceTimer); }

void AdvertBaseController::baseOnRequest() {
    baseLog(U::LOG_TYPE_DEBUG, " baseOnRequest");
    report("request", std::nullopt);
    // Cancelling first leaves one running timer per controller, counted from the latest request.
    AdvertTimers::cancel(m_silenceTimer);
    const double silence = AdvertManager::requestSilenceSeconds();
    m_silenceTimer = AdvertTimers::after(silence, [this, silence] {
        m_silenceTimer = 0;
        baseLog(U::LOG_TYPE_WARNING, " asked " + m_source + " for an ad " + std::to_string(static_cast<long>(silence)) +
                                         " s ago and heard nothing");
    });
}

void AdvertBaseController::baseOnLoaded() {
    baseLog(U::LOG_TYPE_DEBUG, " baseOnLoaded ");
    AdvertTimers::cancel(m_silenceTimer);
    m_loadDate = platform::Services::clock().localNowTicks();
    // The show count belongs to the loaded ad, so a new load starts it again from zero.
    m_showTimes = 0;
    m_state = STATE_LOADED;
    if (auto* l = m_listener.get()) l->onAdLoaded(*this);
    report("onAdReady", std::nullopt);
    if (m_ifLoadAndShow) show(m_hostObject, m_listener.get());
}

void AdvertBaseController::baseOnShowed() {
    baseLog(U::LOG_TYPE_DEBUG, " baseOnShowed ");
    // Cleared before the reload below, or the next ad would be shown by itself as soon as it
    // arrived.
    m_ifLoadAndShow = false;
    ++m_showTimes;
    if (auto* l = m_listener.get()) l->onAdShowed(*this);
    report("onAdShow", std::nullopt);
    // With showTimes 2 the first show leaves the count at 1 and the second reaches 2 and reloads.
    // Splash and banner ads are left out, as in Loaded().
    if (m_type != AdvertManager::ADTYPE_SPLASH && m_type != AdvertManager::ADTYPE_BANNER && m_validShowTimes >= 1 &&
        m_showTimes >= m_validShowTimes) {
        baseLog(U::LOG_TYPE_DEBUG, " showDate touch, reload");
        load(m_hostObject, m_listener.get());
    }
}

void AdvertBaseController::baseOnClicked() {
    baseLog(U::LOG_TYPE_DEBUG, " baseOnClicked ");
    if (auto* l = m_listener.get()) l->onAdClicked(*this);
    report("onAdClick", std::nullopt);
}

void AdvertBaseController::baseOnRewarded(const std::string& message) {
    baseLog(U::LOG_TYPE_DEBUG, " baseOnRewarded ");
    if (auto* l = m_listener.get()) l->onAdRewarded(*this, message);
    report("onAdRewarded", std::nullopt);
}

void AdvertBaseController::baseOnError(const VEMUString& error) {
    baseLog(U::LOG_TYPE_ERROR, " baseOnError " + U::text(error));
    AdvertTimers::cancel(m_silenceTimer);
    // Leaving the loading state lets startLoad() send a new request.
    m_state = STATE_ERROR;
    // The listener is told before the mode is cleared, so ifLoadAndShow() still tells it whether a
    // show was waiting on this load.
    if (auto* l = m_listener.get()) l->onAdError(*this, error);
    m_ifLoadAndShow = false;
    m_hostObject = nullptr;
    report("onAdFailed", error);
}

void AdvertBaseController::baseOnFinish(const VEMUString& info) {
    baseLog(U::LOG_TYPE_DEBUG, " baseOnFinish " + U::text(info));
    if (auto* l = m_listener.get()) l->onAdFinish(*this);
    m_ifLoadAndShow = false;
    m_hostObject = nullptr;
    report("onAdClosed", info);
}

void AdvertBaseController::baseOnShowFailed(const VEMUString& error) {
    baseLog(U::LOG_TYPE_ERROR, " baseOnShowFailed " + U::text(error));
    // Unlike baseOnError(), the mode is already cleared when the listener hears of the failure.
    m_ifLoadAndShow = false;
    m_hostObject = nullptr;
    if (auto* l = m_listener.get()) l->onAdShowFailed(*this, error);
}

void AdvertBaseController::baseOnDislike(const VEMUString& info) {
    baseLog(U::LOG_TYPE_DEBUG, " baseOnDislike " + U::text(info));
    // Without info the ad is not treated as finished; the event is just reported.
    if (info) {
        if (auto* l = m_listener.get()) l->onAdFinish(*this);
        m_hostObject = nullptr;
    }
    report("onSelected dislike", info);
}
