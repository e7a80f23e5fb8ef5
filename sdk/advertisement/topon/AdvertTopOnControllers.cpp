// The three "TopOn" controllers.
#include "platform/Services.h"
#include "sdk/VEMUManager.h"
#include "sdk/advertisement/AdvertControllerFamily.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/topon/TopOnEventRouter.h"

namespace {
using U = VEMUUtil;
using platform::ads::TopOnCallbackInfo;
// Looked up in the hub at each use and never cached, so every call goes to the network object the
// hub holds at that moment.
platform::ads::TopOn& topOn() { return AdvertNetworks::hub().topOn(); }

// "appid" is the app id and the app key joined by "|".
void start(const VEMUString& appId, bool ifDebug) {
    const std::string text = U::text(appId);
    const size_t bar = text.find('|');
    // A null app id, or one without "|", ends here after the log line, so the SDK is not touched
    // at all.
    if (!appId || bar == std::string::npos) {
        U::VEMULog(U::LOG_TYPE_ERROR, AdvertManager::TAG, "initVendor TopOn appid without appkey, not started");
        return;
    }
    // For "123|abc", bar is 3, so the id is "123" and the key "abc". For "123|abc|x", next is 7
    // and the key length is 7 - 3 - 1 = 3, again "abc": whatever follows a second bar is dropped.
    const std::string id = text.substr(0, bar);
    const size_t next = text.find('|', bar + 1);
    const std::string key = text.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    const std::string channel = U::text(VEMUManager::channel());
    // The channel and the log switch are set before initSDK, so they are already in place when the
    // SDK starts.
    topOn().setChannel(channel);
    topOn().setLogDebug(ifDebug);
    topOn().initSDK(id, key);
    U::VEMULog(U::LOG_TYPE_DEBUG, AdvertManager::TAG,
               "initVendor init TopOn channel " + channel + " appid " + id + " appkey " + key + " ifdebug " +
                   U::boolText(ifDebug));
}
}  // namespace

const AdvertControllerFamily& topOnControllerFamily() {
    // A function-local static, built on the first call; later callers get a reference to the same
    // object. It ties the source name to the factory for the three controller types and to the
    // start function above.
    static const AdvertControllerFamily family{
        AdvertManager::ADSOURCE_TOPON,
        &makeAdvertControllerOfType<AdvertTopOnBannerController, AdvertTopOnInterstitialController,
                                    AdvertTopOnRewardedVideoController>,
        &start};
    return family;
}

// ---- shared

AdvertTopOnController::AdvertTopOnController(const platform::JsonValue& cfgObj, const std::string& appName,
                                             const std::string& appDesc, bool ifDebug, int type, const char* tag,
                                             const char* loadLogName)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug), m_loadLogName(loadLogName) {
    // These are members of the base class, so they are assigned in the body and not in the
    // initializer list. m_loadLogName keeps only the pointer, so the text must outlive the
    // controller; the three subclasses pass string literals.
    m_type = type;
    m_source = AdvertManager::ADSOURCE_TOPON;
    m_controllerName = tag;
}

// Returns true whether a request was sent or startLoad declined one, so the result says nothing
// about an ad being ready. The outcome arrives later as a loaded or load-fail event.
bool AdvertTopOnController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!startLoad(hostObject, listener)) return true;
    requestLoad();
    U::VEMULog(U::LOG_TYPE_DEBUG, m_controllerName, std::string(m_loadLogName) + " load with " + U::text(ID()));
    // Reported only after the request has gone to the network; a load that startLoad declines
    // reports no request.
    baseOnRequest();
    return true;
}

bool AdvertTopOnController::Loaded() {
    // The base is asked first, whatever the state, and both answers must be yes: a base that
    // agrees while m_state is anything but STATE_LOADED still gives false.
    bool base = AdvertBaseController::Loaded();
    return base && m_state == STATE_LOADED;
}

bool AdvertTopOnController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    // When the base refuses, the network is not asked. A true result means only that the show was
    // requested; what became of it is told by the format's events.
    if (!AdvertBaseController::show(hostObject, listener)) return false;
    requestShow();
    return true;
}

// ---- banner

AdvertTopOnBannerController::AdvertTopOnBannerController(const platform::JsonValue& cfgObj, const std::string& appName,
                                                         const std::string& appDesc, bool ifDebug)
    : AdvertTopOnController(cfgObj, appName, appDesc, ifDebug, AdvertManager::ADTYPE_BANNER, TAG,
                            "VEMUTopOnBannerController") {
    // Runs after the base constructor, since ID() and lifeToken() come from there. The router
    // keeps a plain pointer to this object and uses the token to tell whether it still exists.
    TopOnEventRouter::addBanner(ID(), this, lifeToken());
}

void AdvertTopOnBannerController::requestLoad() {
    platform::ads::TopOnExtras extras;
    // The size is worked out at each load, so a changed screen width counts from the next request.
    // A screen 1080 wide asks for 1080 by 100.
    extras[platform::ads::kTopOnBannerSizeKey] =
        platform::ads::TopOnBannerSize{platform::Services::device().screenWidth(), BANNER_HEIGHT, true};
    topOn().banner().loadBannerAd(U::text(ID()), extras);
}

void AdvertTopOnBannerController::requestShow() {
    // Only the exact text "TopCenter" selects the top edge. "BottomCenter" and any other text,
    // "topcenter" included, end up at the bottom. The setting is read again at every show.
    bool top = platform::jsonText(m_cfgObj, CFG_TAG_BANNERPOSITION) == std::string(CFG_TAG_BP_TOPCENTER);
    topOn().banner().showBannerAd(U::text(ID()), top ? platform::ads::kTopOnBannerTop : platform::ads::kTopOnBannerBottom);
}

// The base closes first, then the network removes the banner of this unit. The base's result is
// not used: the answer is true in every case.
bool AdvertTopOnBannerController::close() {
    AdvertBaseController::close();
    topOn().banner().removeBannerAd(U::text(ID()));
    return true;
}

void AdvertTopOnBannerController::onAdLoad(const std::string&) {
    // The load is reported before show(), so the base's checks there run against the state after
    // loading. The result of show() is dropped; if the base refuses, no show request is made for
    // this event.
    baseOnLoaded();
    show(m_hostObject, m_listener.get());
}

// Only the message is passed on; the unit and the error code appear neither in the log line nor in
// the report to the base.
void AdvertTopOnBannerController::onAdLoadFail(const std::string&, const std::string&, const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Banner onAdFailed message " + message);
    baseOnError(message);
}

// Logged only. Unlike the show events of the full-screen formats, a banner impression does not
// call baseOnShowed.
void AdvertTopOnBannerController::onAdImpress(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer callback onAdImpress :" + unit);
}

void AdvertTopOnBannerController::onAdClick(const std::string&, const TopOnCallbackInfo&) {
    // Clicks appear in the log under this wording, so search for it and not for "onAdClick".
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Banner HandleOnAdLeavingApplication message");
    baseOnClicked();
}

// A refresh made by the network is not a new load: neither baseOnLoaded nor show() runs again.
void AdvertTopOnBannerController::onAdAutoRefresh(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer callback onAdAutoRefresh :" + unit);
}

// A failed refresh is logged without going through baseOnError, so it is not treated as a failed
// load and leaves the controller's state as it was.
void AdvertTopOnBannerController::onAdAutoRefreshFail(const std::string& unit, const std::string& code,
                                                      const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG,
               "Developer callback onAdAutoRefreshFail : " + unit + "--code:" + code + "--msg:" + message);
}

// This event and the close-button one both end in baseOnFinish; the text passed tells which of
// them it was.
void AdvertTopOnBannerController::onAdClose(const std::string&) { baseOnFinish(std::string("onAdClose")); }

void AdvertTopOnBannerController::onAdCloseButtonTapped(const std::string&, const TopOnCallbackInfo&) {
    baseOnFinish(std::string("onAdCloseButtonTapped"));
}

// ---- interstitial

AdvertTopOnInterstitialController::AdvertTopOnInterstitialController(const platform::JsonValue& cfgObj,
                                                                     const std::string& appName,
                                                                     const std::string& appDesc, bool ifDebug)
    : AdvertTopOnController(cfgObj, appName, appDesc, ifDebug, AdvertManager::ADTYPE_INTERSTITIAL, TAG,
                            "VEMUTopOnInterstitialController") {
    // Same registration as the banner's, but with the interstitial router, so the two formats
    // never receive each other's events.
    TopOnEventRouter::addInterstitial(ID(), this, lifeToken());
}

// The extras are empty, as only the banner sends a size. The ad is addressed by unit id alone,
// both here and when it is shown.
void AdvertTopOnInterstitialController::requestLoad() { topOn().interstitial().loadInterstitialAd(U::text(ID()), {}); }

void AdvertTopOnInterstitialController::requestShow() { topOn().interstitial().showInterstitialAd(U::text(ID())); }

// Unlike the banner, a loaded interstitial does not show itself; it stays loaded until someone
// calls show().
void AdvertTopOnInterstitialController::onInterstitialAdLoad(const std::string& unit) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onInteractionAdLoad " + unit);
    baseOnLoaded();
}

void AdvertTopOnInterstitialController::onInterstitialAdLoadFail(const std::string&, const std::string&,
                                                                 const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Interstitial onError message " + message);
    baseOnError(message);
}

void AdvertTopOnInterstitialController::onInterstitialAdShow(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onAdShow " + unit);
    // The show is reported from this event, not from show(), which has only passed the request on.
    baseOnShowed();
}

void AdvertTopOnInterstitialController::onInterstitialAdFailedToShow(const std::string& unit) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Developer callback onInterstitialAdFailedToShow :" + unit);
    // A failed show takes its own path, baseOnShowFailed, apart from load errors. The event
    // carries no message, so one is built: unit "u1" gives "TopOn interstitial u1 failed to show".
    baseOnShowFailed("TopOn interstitial " + unit + " failed to show");
}

void AdvertTopOnInterstitialController::onInterstitialAdClose(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onAdClosed " + unit);
    // In this class the close event alone leads to baseOnFinish; the end of a video does not.
    baseOnFinish(std::string("AdClosed"));
}

void AdvertTopOnInterstitialController::onInterstitialAdClick(const std::string& unit, const TopOnCallbackInfo&) {
    // As with the banner, the log wording for a click speaks of leaving the application.
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onAdLeftApplication " + unit);
    baseOnClicked();
}

void AdvertTopOnInterstitialController::onInterstitialAdStartPlayingVideo(const std::string& unit,
                                                                          const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer callback onInterstitialAdStartPlayingVideo :" + unit);
}

void AdvertTopOnInterstitialController::onInterstitialAdEndPlayingVideo(const std::string& unit,
                                                                        const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer callback onInterstitialAdEndPlayingVideo :" + unit);
}

// A video that fails to play is only logged, with its code and message. Neither baseOnError nor
// baseOnShowFailed is called, so the base learns nothing of it.
void AdvertTopOnInterstitialController::onInterstitialAdFailedToPlayVideo(const std::string& unit,
                                                                          const std::string& code,
                                                                          const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG,
               "Developer callback onInterstitialAdFailedToPlayVideo :" + unit + "--code:" + code + "--msg:" + message);
}

// ---- rewarded video

AdvertTopOnRewardedVideoController::AdvertTopOnRewardedVideoController(const platform::JsonValue& cfgObj,
                                                                       const std::string& appName,
                                                                       const std::string& appDesc, bool ifDebug)
    : AdvertTopOnController(cfgObj, appName, appDesc, ifDebug, AdvertManager::ADTYPE_REWARDVIDEO, TAG,
                            "VEMUTopOnRewardVideoController") {
    // Registers with the rewarded-video router, under the same rules of lifetime as the other two
    // formats.
    TopOnEventRouter::addRewardedVideo(ID(), this, lifeToken());
}

// Adds a log line with the numeric state to every readiness check; the answer itself is the shared
// one.
bool AdvertTopOnRewardedVideoController::Loaded() {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG,
               "VEMUTopOnRewardVideoController ID " + U::text(ID()) + " isLoaded called state " +
                   std::to_string(m_state));
    return AdvertTopOnController::Loaded();
}

void AdvertTopOnRewardedVideoController::requestLoad() { topOn().rewardedVideo().loadVideoAd(U::text(ID()), {}); }

void AdvertTopOnRewardedVideoController::requestShow() { topOn().rewardedVideo().showAd(U::text(ID())); }

void AdvertTopOnRewardedVideoController::onRewardedVideoAdLoaded(const std::string& unit) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "RewardVideo onInteractionAdLoad " + unit);
    baseOnLoaded();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdLoadFail(const std::string&, const std::string&,
                                                                   const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "RewardVideo onError message " + message);
    baseOnError(message);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayStart(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdShow " + unit);
    // The start of playback counts as the ad being shown.
    baseOnShowed();
}

// The end of playback means neither a reward nor a finish. Those come from onReward and
// onRewardedVideoAdPlayClosed.
void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayEnd(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer onRewardedVideoAdPlayEnd------ " + unit);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayFail(const std::string&, const std::string&,
                                                                   const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Rewardvideo onErrorShow message " + message);
    // A playback failure takes the same route as a failed load, baseOnError, where the
    // interstitial uses baseOnShowFailed.
    baseOnError(message);
}

// The unnamed bool is the network's word on whether a reward was earned. It is ignored here
// because onReward alone reports rewards, so closing cannot report one a second time.
void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayClosed(const std::string& unit, bool,
                                                                     const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClosed " + unit);
    baseOnFinish(std::string("onRewardedVideoAdPlayClosed"));
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayClicked(const std::string& unit,
                                                                      const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClicked " + unit);
    baseOnClicked();
}

void AdvertTopOnRewardedVideoController::onReward(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdReward " + unit);
    // Does not depend on the close event, so the reward is reported whichever of the two arrives
    // first.
    baseOnRewarded("onReward");
}
