/*
 * Runs one ad position over a list of controllers: requests go down to the controllers, and their
 * events come back through the AdvertControllerListener methods and on to a weakly held listener.
 * show() walks the list from an index chosen by the show type and starts the first controller that
 * is loaded. A started full-screen show sets m_onScreen and arms a watchdog timer; the finish, a
 * failed show or the watchdog releases that guard. Controllers have to be added before load() or
 * show(), as both refuse an empty list.
 */
#include "sdk/advertisement/AdvertPlacement.h"

#include "engine/MainThreadQueue.h"
#include "platform/Services.h"
#include "sdk/advertisement/AdvertControllerFamily.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertTimers.h"

namespace {
using U = VEMUUtil;
}  // namespace

AdvertPlacement::AdvertPlacement(int type, std::string position, int showType, int validLaunchTimes, bool ifShow,
                                 bool ifDebug)
    : m_type(type),
      m_position(std::move(position)),
      m_showType(showType),
      m_validLaunchTimes(validLaunchTimes),
      m_ifShow(ifShow),
      m_ifDebug(ifDebug) {}

// The watchdog's callback holds a plain this pointer, so a timer left pending would call into a
// destroyed placement.
AdvertPlacement::~AdvertPlacement() { AdvertTimers::cancel(m_closeWatchdog); }

namespace {
// Decides which shows take the m_onScreen guard and the close watchdog. A banner is not among
// them, so showing one leaves the next show() free to run.
bool isFullScreen(const AdvertBaseController& c) {
    return c.type() == AdvertManager::ADTYPE_INTERSTITIAL || c.type() == AdvertManager::ADTYPE_REWARDVIDEO ||
           c.type() == AdvertManager::ADTYPE_FULLVIDEO;
}
}  // namespace

// Each check guards the step after it: source is dereferenced only once it is known to be
// non-empty, and the family is looked up only once the manager has an app id for it. A refused
// entry leaves the list as it was.
void AdvertPlacement::addAdvertController(const platform::JsonValue& cfgObj, const VEMUString& source) {
    AdvertManager* manager = AdvertManager::Instance();
    if (U::isNullorEmptyString(source)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "addAdvertController param invalid");
        return;
    }
    if (!manager || !manager->getAppId(*source)) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "addAdvertController not init");
        return;
    }
    const std::string& appName = manager->AppName();
    const std::string& appDesc = manager->AppDesc();
    const AdvertControllerFamily* family = findAdvertControllerFamily(*source);
    if (!family) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "addAdvertController unknow source " + *source);
        return;
    }
    // The ad format comes from the placement's own m_type, not from the entry. A null result means
    // the family has no controller for that type.
    std::unique_ptr<AdvertBaseController> controller = family->make(m_type, cfgObj, appName, appDesc, m_ifDebug);
    if (!controller) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "addAdvertController " + *source + " unknow type " + std::to_string(m_type));
        return;
    }
    m_controllerList.push_back(std::move(controller));
}

// Dropping null here keeps the list free of empty entries, which the other methods dereference
// without a test.
void AdvertPlacement::appendController(std::unique_ptr<AdvertBaseController> controller) {
    if (controller) m_controllerList.push_back(std::move(controller));
}

// Wraps at the end: with three controllers 1 gives 2 and 2 gives 0. An empty list also gives 0,
// which is no valid index then.
int AdvertPlacement::getNextControllerIndex(int currentIndex) const {
    return currentIndex + 1 < static_cast<int>(m_controllerList.size()) ? currentIndex + 1 : 0;
}

// Gives show() its starting point, not its final choice. Any type other than random or rotate
// starts at 0, so the order of the list is the priority.
int AdvertPlacement::CurrentShowIndexByShowType() {
    int count = static_cast<int>(m_controllerList.size());
    if (m_showType == SHOWTYPE_RANDOM) return platform::Services::random().range(0, count);
    if (m_showType != SHOWTYPE_ROTATE) return 0;
    std::string key = std::string(U::PREFERENCE_TAG_LASTSHOWINDEX) + m_position;
    int value = U::getPreferenceInt(key);
    // m_lastIndex is -1 until this run has picked a controller, and until then the stored index
    // counts. With 0 stored, 1 picked last and three controllers, 1 is stored and 2 returned.
    if (m_lastIndex >= 0 && m_lastIndex != value) {
        U::setPreferenceInt(key, m_lastIndex);
        value = m_lastIndex;
    }
    // The list may be shorter than when the index was stored: a stored 4 with three controllers
    // starts again at 0.
    if (value >= 0 && value < count) return getNextControllerIndex(value);
    return 0;
}

// An empty result means the request may go on. With a limit of 3, run counts 1 and 2 are refused
// and 3 passes; a limit of 0 or less switches the check off.
std::optional<std::string> AdvertPlacement::refusedByLaunchTime(const char* what) const {
    if (m_validLaunchTimes <= 0) return std::nullopt;
    int runCount = U::AppRunCount();
    if (runCount >= m_validLaunchTimes) return std::nullopt;
    std::string line = std::string("AdvertPlacement ") + what + " with invalid launch time, validtime " +
                       std::to_string(m_validLaunchTimes) + " launchtimes " + std::to_string(runCount);
    U::VEMULog(U::LOG_TYPE_INFO, TAG, line);
    return line;
}

void AdvertPlacement::refuseShow(AdvertListener* listener, const std::string& reason) {
    if (!listener) return;
    AdvertWeakRef<AdvertListener> weak(listener);
    // The task carries copies and a weak listener instead of this, so it still works if the
    // placement or the listener is gone by the time it runs.
    engine::MainThreadQueue::global().post([weak, type = m_type, position = m_position, reason] {
        if (auto* l = weak.get()) l->onAdError(type, position, reason);
    });
}

// A refused plain load is only logged and returned as false, because caller stays null for it. The
// result true means the controllers were asked, not that an ad has arrived or that each request
// succeeded.
bool AdvertPlacement::internalLoad(const HostObject& hostObject, AdvertListener* listener, bool ifLoadAndShow) {
    // A load-and-show is a show asked for: its refusal reaches the listener.
    AdvertListener* caller = ifLoadAndShow ? (listener ? listener : m_listener.get()) : nullptr;
    if (!m_ifShow) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "AdvertPlacement loadAndShow with ifShow false");
        refuseShow(caller, "AdvertPlacement loadAndShow with ifShow false");
        return false;
    }
    if (auto why = refusedByLaunchTime("loadAndShow")) {
        refuseShow(caller, *why);
        return false;
    }
    if (m_controllerList.empty()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "load no controller ");
        refuseShow(caller, "load no controller ");
        return false;
    }
    // Set after the refusals, so a refused call does not replace the stored listener; a null
    // argument keeps the earlier one.
    if (listener) m_listener = listener;
    // By index: a controller's call may reach back into this placement.
    for (size_t i = 0; i < m_controllerList.size(); ++i) {
        if (ifLoadAndShow) m_controllerList[i]->loadAndShow(hostObject, this);
        else m_controllerList[i]->load(hostObject, this);
    }
    return true;
}

bool AdvertPlacement::load(const HostObject& hostObject, AdvertListener* listener) {
    return internalLoad(hostObject, listener, false);
}

bool AdvertPlacement::loadAndShow(const HostObject& hostObject, AdvertListener* listener) {
    return internalLoad(hostObject, listener, true);
}

bool AdvertPlacement::isLoaded() {
    if (m_controllerList.empty()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "isLoaded no controller ");
        return false;
    }
    bool any = false;
    // Loaded() stands on the left of the || so that it runs for every controller; the other way
    // round, the first true would end the asking.
    for (size_t i = 0; i < m_controllerList.size(); ++i) any = m_controllerList[i]->Loaded() || any;
    return any;
}

// The cheap refusals come before isLoaded(), which may start reloads. The listener to answer is
// fixed at the top, since m_listener changes only after the last refusal.
bool AdvertPlacement::show(const HostObject& hostObject, AdvertListener* listener) {
    AdvertListener* caller = listener ? listener : m_listener.get();
    if (!m_ifShow) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "AdvertPlacement show with ifShow false");
        refuseShow(caller, "AdvertPlacement show with ifShow false");
        return false;
    }
    if (auto why = refusedByLaunchTime("show")) {
        refuseShow(caller, *why);
        return false;
    }
    if (m_onScreen) {
        // A second show would put a second ad over the first one.
        const std::string line =
            "AdvertPlacement show refused, a full-screen ad of placement " + m_position + " is on screen";
        U::VEMULog(U::LOG_TYPE_WARNING, TAG, line);
        refuseShow(caller, line);
        return false;
    }
    if (!isLoaded()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "AdvertPlacement show isLoaded false");
        // The network's own words, when a controller's last request failed.
        bool failed = false;
        for (const auto& c : m_controllerList) failed = failed || c->state() == AdvertBaseController::STATE_ERROR;
        // m_error is the latest error of any controller, so it is quoted only while at least one
        // controller is still in the error state.
        refuseShow(caller, std::string("AdvertPlacement show isLoaded false") +
                               (failed && m_error ? ", last error: " + *m_error : std::string()));
        return false;
    }
    if (listener) m_listener = listener;
    int index = CurrentShowIndexByShowType();
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertPlacement show get show index " + std::to_string(index));
    // Tries each controller at most once, wrapping round: from index 2 of three the order is 2, 0,
    // 1.
    for (size_t n = 0; n < m_controllerList.size(); ++n) {
        AdvertBaseController& controller = *m_controllerList[static_cast<size_t>(index)];
        if (controller.Loaded()) {
            // Recorded even if the show then fails to start, so rotation moves past this
            // controller next time.
            m_lastIndex = index;
            const bool started = controller.show(hostObject, this);
            if (!started) {
                refuseShow(caller, "AdvertPlacement show of " + controller.source() + " unit " +
                                       U::text(controller.ID()) + " did not start");
            } else if (isFullScreen(controller)) {
                m_onScreen = &controller;
                m_onScreenOpened = false;
                // A mark left from an earlier watchdog close would make onAdFinish() swallow a
                // later, genuine finish of this controller.
                if (m_closedByWatchdog == &controller) m_closedByWatchdog = nullptr;
                AdvertTimers::cancel(m_closeWatchdog);
                // Only one watchdog is pending at a time, hence the cancel first. For a
                // non-positive time after() returns 0, and the guard then waits for the
                // controller's own events.
                m_closeWatchdog = AdvertTimers::after(AdvertManager::closeWatchdogSeconds(), [this] { onCloseWatchdog(); });
            }
            return started;
        }
        U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertPlacement show index " + std::to_string(index) + " Loaded false");
        // A controller passed over is asked to load again, so it may be ready for a later show.
        controller.load(hostObject, this);
        index = getNextControllerIndex(index);
    }
    U::VEMULog(U::LOG_TYPE_ERROR, TAG,
               "AdvertPlacement show isLoaded true but nothing isloaded, maybe some cache timeout");
    refuseShow(caller, "AdvertPlacement show isLoaded true but nothing isloaded, maybe some cache timeout");
    return false;
}

// The guard and the watchdog are not touched here; they are released by the events that follow or
// by the timer.
bool AdvertPlacement::close() {
    for (size_t i = 0; i < m_controllerList.size(); ++i) m_controllerList[i]->close();
    return true;
}

int AdvertPlacement::getControllerIndex(const AdvertBaseController& controller) const {
    for (size_t i = 0; i < m_controllerList.size(); ++i)
        if (m_controllerList[i]->Equals(controller)) return static_cast<int>(i);
    return -1;
}

// Runs for every controller of the list, so one load() over three controllers can tell the
// listener up to three times.
void AdvertPlacement::onAdLoaded(AdvertBaseController&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdLoaded");
    if (auto* l = m_listener.get()) l->onAdLoaded(m_type, m_position);
}

void AdvertPlacement::onAdShowed(AdvertBaseController& controller) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdShowed");
    // From here on onAdError() no longer takes an error of this controller for a failed show.
    if (&controller == m_onScreen) m_onScreenOpened = true;
    if (auto* l = m_listener.get()) l->onAdShowed(m_type, m_position);
}

void AdvertPlacement::onAdClicked(AdvertBaseController&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdClicked");
    if (auto* l = m_listener.get()) l->onAdClicked(m_type, m_position);
}

void AdvertPlacement::onAdRewarded(AdvertBaseController&, const std::string&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdRewarded");
    // Set before the listener is called, so ifRewarded() already reads true inside its handler.
    // The message is not passed on.
    m_ifRewarded = true;
    if (auto* l = m_listener.get()) l->onAdRewarded(m_type, m_position);
}

void AdvertPlacement::onAdError(AdvertBaseController& controller, const VEMUString& error) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, " placement " + m_position + " onAdError " + U::text(error));
    // Kept for the refusal text in show(). A load error goes no further than this: the listener is
    // not called for it.
    m_error = error;
    // An error of the shown controller before its ad came up is its failed
    // show; later ones (a reload after the show, another placement's Unity
    // error) leave the ad on screen.
    if (&controller == m_onScreen && !m_onScreenOpened) showFailed(controller, U::text(error));
}

// Unlike onAdError(), this does not look at m_onScreenOpened: the controller itself says that the
// show failed.
void AdvertPlacement::onAdShowFailed(AdvertBaseController& controller, const VEMUString& error) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, " placement " + m_position + " onAdShowFailed " + U::text(error));
    if (&controller == m_onScreen) {
        showFailed(controller, U::text(error));
        return;
    }
    // A load-and-show's show: no guard, but the listener hears it.
    if (auto* l = m_listener.get()) l->onAdError(m_type, m_position, U::text(error));
}

void AdvertPlacement::showFailed(AdvertBaseController& controller, const std::string& error) {
    // Released before the listener is called, so a show() from inside its handler is not refused
    // because of the failed ad.
    m_onScreen = nullptr;
    AdvertTimers::cancel(m_closeWatchdog);
    if (auto* l = m_listener.get()) l->onAdError(m_type, m_position, error);
    // The failed show used the loaded ad up (or found none): load another,
    // once the network's event has been handled to its end.
    AdvertWeakRef<AdvertPlacement> self(this);
    // Used only to compare addresses, so it does no harm if the controller has gone; the load runs
    // only when the list still holds it.
    AdvertBaseController* which = &controller;
    engine::MainThreadQueue::global().post([self, which] {
        AdvertPlacement* placement = self.get();
        if (!placement) return;
        for (const auto& c : placement->m_controllerList)
            if (c.get() == which) c->load(nullptr, placement);
    });
}

void AdvertPlacement::onCloseWatchdog() {
    // The timer has already left the table when it fires, so its id is spent.
    m_closeWatchdog = 0;
    AdvertBaseController* controller = m_onScreen;
    if (!controller) return;
    U::VEMULog(U::LOG_TYPE_WARNING, TAG,
               " placement " + m_position + " full-screen ad of " + controller->source() + " unit " +
                   U::text(controller->ID()) + " not closed after " +
                   std::to_string(static_cast<long>(AdvertManager::closeWatchdogSeconds())) +
                   " s, closed by the watchdog");
    // Marked before the finish is raised. onAdFinish() tests m_onScreen first, so the watchdog's
    // finish is told to the listener and the mark remains for a late real close.
    m_closedByWatchdog = controller;
    controller->baseOnFinish(std::string("closed by the watchdog"));
    m_onScreen = nullptr;
}

// Three cases: the guarded ad closes, which frees the guard and is told; a late close after the
// watchdog, which is swallowed once; and a finish without a guard, such as a load-and-show's,
// which is told.
void AdvertPlacement::onAdFinish(AdvertBaseController& controller) {
    bool tell = true;
    if (&controller == m_onScreen) {
        m_onScreen = nullptr;
        AdvertTimers::cancel(m_closeWatchdog);
    } else if (&controller == m_closedByWatchdog) {
        // The real close after the watchdog's: the listener heard its finish.
        m_closedByWatchdog = nullptr;
        tell = false;
    }
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdFinish");
    if (auto* l = tell ? m_listener.get() : nullptr) l->onAdFinished(m_type, m_position);
}
