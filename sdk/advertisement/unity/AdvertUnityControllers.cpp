// The three "Unity" controllers.
#include "sdk/advertisement/AdvertControllerFamily.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"
#include "sdk/advertisement/unity/AdvertUnityBannerController.h"
#include "sdk/advertisement/unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/unity/AdvertUnityRewardedVideoController.h"

namespace {
using U = VEMUUtil;
using namespace platform::ads;
UnityAds& unity() { return AdvertNetworks::hub().unity(); }
// These texts go to the base as finish and error messages. The rewarded controller passes them
// too, so its reports carry the interstitial wording.
constexpr const char* kSkipped = "AdvertUnityInterstitial Skipped";
constexpr const char* kFinished = "AdvertUnityInterstitial Finished";
constexpr const char* kFailed = "AdvertUnityInterstitial Failed";

// "appid" is the game id; test mode in debug.
void start(const VEMUString& appId, bool ifDebug) { unity().initialize(U::text(appId), ifDebug); }
}  // namespace

// The family is a function-local static, built on the first call, so the returned reference stays
// valid for the rest of the run and later calls hand out the same object.
const AdvertControllerFamily& unityControllerFamily() {
    static const AdvertControllerFamily family{
        AdvertManager::ADSOURCE_UNITY,
        &makeAdvertControllerOfType<AdvertUnityBannerController, AdvertUnityInterstitialController,
                                    AdvertUnityRewardedVideoController>,
        &start};
    return family;
}

// ---- banner

AdvertUnityBannerController::AdvertUnityBannerController(const platform::JsonValue& cfgObj, const std::string& appName,
                                                         const std::string& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
    // The base constructor is given just the configuration, the app texts and the debug flag, so
    // type, source and log name have to be set here.
    m_type = AdvertManager::ADTYPE_BANNER;
    m_source = AdvertManager::ADSOURCE_UNITY;
    m_controllerName = TAG;
    // The library posts these to the main thread; they reach the controller
    // only while it exists.
    std::weak_ptr<AdvertUnityBannerController> self = weakAs(this);
    // The callbacks hold weak references because m_options and m_loadOptions are members of the
    // controller: a shared pointer kept in them would make the controller own itself and never be
    // freed.
    m_options.showCallback = [self] {
        if (auto c = self.lock()) c->onBannerShown();
    };
    m_options.hideCallback = [self] {
        if (auto c = self.lock()) c->onBannerHidden();
    };
    m_loadOptions.loadCallback = [self] {
        if (auto c = self.lock()) c->onBannerLoaded();
    };
    m_loadOptions.errorCallback = [self](const std::string& message) {
        if (auto c = self.lock()) c->onBannerError(message);
    };
}

// When startLoad declines, nothing is asked of the library and the answer is still true, so true
// does not mean that a request went out. The outcome comes later through onBannerLoaded or
// onBannerError.
bool AdvertUnityBannerController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!startLoad(hostObject, listener)) return true;
    unity().bannerSetPosition(UnityBannerPosition::TopCenter);
    unity().bannerLoad(U::text(ID()), m_loadOptions);
    baseOnRequest();
    return true;
}

bool AdvertUnityBannerController::Loaded() {
    bool base = AdvertBaseController::Loaded();
    // The library is asked only when the base test passes, unlike the interstitial's Loaded(),
    // which asks every time.
    return base && unity().isReady(U::text(ID()));
}

// A refusal by the base ends the call before the library is touched. True means that the library
// was asked to show the banner; the showing itself is reported by onBannerShown.
bool AdvertUnityBannerController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(hostObject, listener)) return false;
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner Show called");
    unity().bannerShow(U::text(ID()), m_options);
    return true;
}

// The base's own answer is dropped, and closing reports true in every case.
bool AdvertUnityBannerController::close() {
    AdvertBaseController::close();
    unity().bannerHide(true);
    return true;
}

void AdvertUnityBannerController::onBannerLoaded() {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Ready");
    baseOnLoaded();
}

void AdvertUnityBannerController::onBannerError(const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, message);
    baseOnError(message);
}

void AdvertUnityBannerController::onBannerShown() {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Start");
    baseOnShowed();
}

// Hiding is what ends a banner's showing: of the four option callbacks, this is the one that
// reports a finish to the base.
void AdvertUnityBannerController::onBannerHidden() {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Finish");
    baseOnFinish(std::string("AdverUnityBanner On Finish"));
}

// ---- interstitial

AdvertUnityInterstitialController::AdvertUnityInterstitialController(const platform::JsonValue& cfgObj,
                                                                     const std::string& appName,
                                                                     const std::string& appDesc, bool ifDebug)
    : AdvertUnityInterstitialController(cfgObj, appName, appDesc, ifDebug, AdvertManager::ADTYPE_INTERSTITIAL, TAG) {}

// Both public constructors end up here. The type and name arrive as arguments because a subclass
// body runs after this one, too late for the readiness check and its log line.
AdvertUnityInterstitialController::AdvertUnityInterstitialController(const platform::JsonValue& cfgObj,
                                                                     const std::string& appName,
                                                                     const std::string& appDesc, bool ifDebug,
                                                                     int type, const char* name)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
    m_type = type;
    m_source = AdvertManager::ADSOURCE_UNITY;
    m_controllerName = name;
    // Registration comes before the readySince question, so there is no gap between the two in
    // which a ready event could be missed.
    unity().addListener(weakAs<UnityAdsListener>(this));
    // The library sends a placement's ready event once; a controller made
    // after it takes the readiness and its time from the library instead.
    if (VEMUString id = ID()) {
        // The fields are written directly, without baseOnLoaded, since no load() or show() has
        // handed over a listener yet. Taking the library's time instead of the current one keeps
        // an old ad from counting as fresh. A null id skips the whole step.
        if (std::optional<int64_t> since = unity().readySince(*id)) {
            m_loadDate = *since;
            m_showTimes = 0;
            m_state = STATE_LOADED;
            U::VEMULog(U::LOG_TYPE_DEBUG, m_controllerName,
                       "placement " + *id + " already ready in the library, taken as loaded");
        }
    }
}

// No request goes to the library. The state is set to loaded without knowing whether an ad is
// there; that question is left to Loaded(), which asks isReady.
bool AdvertUnityInterstitialController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    m_state = STATE_LOADED;
    return AdvertBaseController::load(hostObject, listener);
}

bool AdvertUnityInterstitialController::Loaded() {
    bool base = AdvertBaseController::Loaded();
    // Asked even when the age test failed: the library readies a placement
    // once it knows it, and only its ready event restarts the age.
    bool ready = unity().isReady(U::text(ID()));
    return base && ready;
}

bool AdvertUnityInterstitialController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(hostObject, listener)) return false;
    // The rewarded subclass inherits this method, so the format is chosen from m_type, not from
    // the class.
    unity().show(U::text(ID()), m_type == AdvertManager::ADTYPE_REWARDVIDEO ? AdFormat::Rewarded : AdFormat::Interstitial);
    return true;
}

// A controller with a null id owns no placement, so it ignores the ready, start and finish events.
bool AdvertUnityInterstitialController::isOwn(const std::string& placementId) const {
    VEMUString id = ID();
    return id && *id == placementId;
}

void AdvertUnityInterstitialController::onUnityAdsReady(const std::string& placementId) {
    if (isOwn(placementId)) baseOnLoaded();
}

// The event names no placement, so isOwn cannot filter it: one library error is reported by every
// registered controller, whichever placement caused it.
void AdvertUnityInterstitialController::onUnityAdsDidError(const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, m_controllerName, message);
    baseOnError(message);
}

void AdvertUnityInterstitialController::onUnityAdsDidStart(const std::string& placementId) {
    if (isOwn(placementId)) baseOnShowed();
}

// Skipped ends as a plain finish and Failed as an error. Any other result goes to
// finishedCompleted(), the virtual step where the rewarded controller adds its reward, so a
// skipped or failed video pays nothing.
void AdvertUnityInterstitialController::onUnityAdsDidFinish(const std::string& placementId, UnityShowResult result) {
    if (!isOwn(placementId)) return;
    if (result == UnityShowResult::Skipped) baseOnFinish(std::string(kSkipped));
    else if (result == UnityShowResult::Failed) baseOnError(std::string(kFailed));
    else finishedCompleted();
}

void AdvertUnityInterstitialController::finishedCompleted() { baseOnFinish(std::string(kFinished)); }

// ---- rewarded video

AdvertUnityRewardedVideoController::AdvertUnityRewardedVideoController(const platform::JsonValue& cfgObj,
                                                                       const std::string& appName,
                                                                       const std::string& appDesc, bool ifDebug)
    : AdvertUnityInterstitialController(cfgObj, appName, appDesc, ifDebug, AdvertManager::ADTYPE_REWARDVIDEO, TAG) {}

// Reached from onUnityAdsDidFinish for the controller's own placement, after the skipped and
// failed results have been ruled out. One completed video therefore makes two reports to the base.
void AdvertUnityRewardedVideoController::finishedCompleted() {
    baseOnRewarded(kFinished);
    baseOnFinish(std::string(kFinished));
}
