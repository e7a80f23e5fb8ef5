#include "sdk/advertisement/AdvertPlacement.h"

#include "platform/Services.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertTimers.h"
#include "sdk/advertisement/admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/unity/AdvertUnityBannerController.h"
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/unity/AdvertUnityRewardedVideoController.h"

namespace {
using U = VEMUUtil;

template <class Banner, class Interstitial, class Rewarded>
std::unique_ptr<AdvertBaseController> makeFor(int type, const platform::JsonValue& cfgObj, const std::string& appName,
                                              const std::string& appDesc, bool ifDebug) {
    switch (type) {
        case AdvertManager::ADTYPE_BANNER: return std::make_unique<Banner>(cfgObj, appName, appDesc, ifDebug);
        case AdvertManager::ADTYPE_INTERSTITIAL:
        case AdvertManager::ADTYPE_FULLVIDEO:
            return std::make_unique<Interstitial>(cfgObj, appName, appDesc, ifDebug);
        case AdvertManager::ADTYPE_REWARDVIDEO: return std::make_unique<Rewarded>(cfgObj, appName, appDesc, ifDebug);
        default: return nullptr;
    }
}
}  // namespace

AdvertPlacement::AdvertPlacement(int type, std::string position, int showType, int validLaunchTimes, bool ifShow,
                                 bool ifDebug)
    : m_type(type),
      m_position(std::move(position)),
      m_showType(showType),
      m_validLaunchTimes(validLaunchTimes),
      m_ifShow(ifShow),
      m_ifDebug(ifDebug) {}

AdvertPlacement::~AdvertPlacement() { AdvertTimers::cancel(m_closeWatchdog); }

namespace {
bool isFullScreen(const AdvertBaseController& c) {
    return c.type() == AdvertManager::ADTYPE_INTERSTITIAL || c.type() == AdvertManager::ADTYPE_REWARDVIDEO ||
           c.type() == AdvertManager::ADTYPE_FULLVIDEO;
}
}  // namespace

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
    std::unique_ptr<AdvertBaseController> controller;
    if (*source == AdvertManager::ADSOURCE_TOPON) {
        controller = makeFor<AdvertTopOnBannerController, AdvertTopOnInterstitialController,
                             AdvertTopOnRewardedVideoController>(m_type, cfgObj, appName, appDesc, m_ifDebug);
    } else if (*source == AdvertManager::ADSOURCE_ADMOB) {
        controller = makeFor<AdvertAdmobBannerController, AdvertAdmobInterstitialController,
                             AdvertAdmobRewardedVideoController>(m_type, cfgObj, appName, appDesc, m_ifDebug);
    } else if (*source == AdvertManager::ADSOURCE_UNITY) {
        controller = makeFor<AdvertUnityBannerController, AdvertUnityInterstitialController,
                             AdvertUnityRewardedVideoController>(m_type, cfgObj, appName, appDesc, m_ifDebug);
    } else {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "addAdvertController unknow source " + *source);
        return;
    }
    if (!controller) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "addAdvertController " + *source + " unknow type " + std::to_string(m_type));
        return;
    }
    m_controllerList.push_back(std::move(controller));
}

void AdvertPlacement::appendController(std::unique_ptr<AdvertBaseController> controller) {
    if (controller) m_controllerList.push_back(std::move(controller));
}

int AdvertPlacement::getNextControllerIndex(int currentIndex) const {
    return currentIndex + 1 < static_cast<int>(m_controllerList.size()) ? currentIndex + 1 : 0;
}

int AdvertPlacement::CurrentShowIndexByShowType() {
    int count = static_cast<int>(m_controllerList.size());
    if (m_showType == SHOWTYPE_RANDOM) return platform::Services::random().range(0, count);
    if (m_showType != SHOWTYPE_ROTATE) return 0;
    std::string key = std::string(U::PREFERENCE_TAG_LASTSHOWINDEX) + m_position;
    int value = U::getPreferenceInt(key);
    if (m_lastIndex >= 0 && m_lastIndex != value) {
        U::setPreferenceInt(key, m_lastIndex);
        value = m_lastIndex;
    }
    if (value >= 0 && value < count) return getNextControllerIndex(value);
    return 0;
}

bool AdvertPlacement::refusedByLaunchTime(const char* what) const {
    if (m_validLaunchTimes <= 0) return false;
    int runCount = U::AppRunCount();
    if (runCount >= m_validLaunchTimes) return false;
    U::VEMULog(U::LOG_TYPE_INFO, TAG,
               std::string("AdvertPlacement ") + what + " with invalid launch time, validtime " +
                   std::to_string(m_validLaunchTimes) + " launchtimes " + std::to_string(runCount));
    return true;
}

bool AdvertPlacement::internalLoad(const HostObject& hostObject, AdvertListener* listener, bool ifLoadAndShow) {
    if (!m_ifShow) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "AdvertPlacement loadAndShow with ifShow false");
        return false;
    }
    if (refusedByLaunchTime("loadAndShow")) return false;
    if (m_controllerList.empty()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "load no controller ");
        return false;
    }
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
    for (size_t i = 0; i < m_controllerList.size(); ++i) any = m_controllerList[i]->Loaded() || any;
    return any;
}

bool AdvertPlacement::show(const HostObject& hostObject, AdvertListener* listener) {
    if (!m_ifShow) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "AdvertPlacement show with ifShow false");
        return false;
    }
    if (refusedByLaunchTime("show")) return false;
    if (m_onScreen) {
        // A second show would put a second ad over the first one.
        U::VEMULog(U::LOG_TYPE_WARNING, TAG,
                   "AdvertPlacement show refused, a full-screen ad of placement " + m_position + " is on screen");
        return false;
    }
    if (!isLoaded()) {
        U::VEMULog(U::LOG_TYPE_ERROR, TAG, "AdvertPlacement show isLoaded false");
        return false;
    }
    if (listener) m_listener = listener;
    int index = CurrentShowIndexByShowType();
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertPlacement show get show index " + std::to_string(index));
    for (size_t n = 0; n < m_controllerList.size(); ++n) {
        AdvertBaseController& controller = *m_controllerList[static_cast<size_t>(index)];
        if (controller.Loaded()) {
            m_lastIndex = index;
            const bool started = controller.show(hostObject, this);
            if (started && isFullScreen(controller)) {
                m_onScreen = &controller;
                AdvertTimers::cancel(m_closeWatchdog);
                m_closeWatchdog = AdvertTimers::after(AdvertManager::closeWatchdogSeconds(), [this] { onCloseWatchdog(); });
            }
            return started;
        }
        U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertPlacement show index " + std::to_string(index) + " Loaded false");
        controller.load(hostObject, this);
        index = getNextControllerIndex(index);
    }
    U::VEMULog(U::LOG_TYPE_ERROR, TAG,
               "AdvertPlacement show isLoaded true but nothing isloaded, maybe some cache timeout");
    return false;
}

bool AdvertPlacement::close() {
    for (size_t i = 0; i < m_controllerList.size(); ++i) m_controllerList[i]->close();
    return true;
}

int AdvertPlacement::getControllerIndex(const AdvertBaseController& controller) const {
    for (size_t i = 0; i < m_controllerList.size(); ++i)
        if (m_controllerList[i]->Equals(controller)) return static_cast<int>(i);
    return -1;
}

void AdvertPlacement::onAdLoaded(AdvertBaseController&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdLoaded");
    if (auto* l = m_listener.get()) l->onAdLoaded(m_type, m_position);
}

void AdvertPlacement::onAdShowed(AdvertBaseController&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdShowed");
    if (auto* l = m_listener.get()) l->onAdShowed(m_type, m_position);
}

void AdvertPlacement::onAdClicked(AdvertBaseController&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdClicked");
    if (auto* l = m_listener.get()) l->onAdClicked(m_type, m_position);
}

void AdvertPlacement::onAdRewarded(AdvertBaseController&, const std::string&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdRewarded");
    m_ifRewarded = true;
    if (auto* l = m_listener.get()) l->onAdRewarded(m_type, m_position);
}

void AdvertPlacement::onAdError(AdvertBaseController& controller, const VEMUString& error) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, " placement " + m_position + " onAdError " + U::text(error));
    m_error = error;
    if (&controller == m_onScreen) {
        m_onScreen = nullptr;
        AdvertTimers::cancel(m_closeWatchdog);
    }
}

void AdvertPlacement::onCloseWatchdog() {
    m_closeWatchdog = 0;
    AdvertBaseController* controller = m_onScreen;
    if (!controller) return;
    U::VEMULog(U::LOG_TYPE_WARNING, TAG,
               " placement " + m_position + " full-screen ad of " + controller->source() + " unit " +
                   U::text(controller->ID()) + " not closed after " +
                   std::to_string(static_cast<long>(AdvertManager::closeWatchdogSeconds())) +
                   " s, closed by the watchdog");
    controller->baseOnFinish(std::string("closed by the watchdog"));
    m_onScreen = nullptr;
}

void AdvertPlacement::onAdFinish(AdvertBaseController& controller) {
    if (&controller == m_onScreen) {
        m_onScreen = nullptr;
        AdvertTimers::cancel(m_closeWatchdog);
    }
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, " placement " + m_position + " onAdFinish");
    if (auto* l = m_listener.get()) l->onAdFinished(m_type, m_position);
}
