// The three "TopOn" controllers.
#include "platform/Services.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"
#include "sdk/advertisement/topon/AdvertTopOnBannerController.h"
#include "sdk/advertisement/topon/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/topon/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/topon/TopOnEventRouter.h"

namespace {
using U = VEMUUtil;
using platform::ads::TopOnCallbackInfo;
platform::ads::TopOn& topOn() { return AdvertNetworks::hub().topOn(); }
}  // namespace

// ---- banner

AdvertTopOnBannerController::AdvertTopOnBannerController(const platform::JsonValue& cfgObj, const std::string& appName,
                                                         const std::string& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
    m_type = AdvertManager::ADTYPE_BANNER;
    m_source = AdvertManager::ADSOURCE_TOPON;
    m_controllerName = TAG;
    TopOnEventRouting::addBanner(ID(), this, lifeToken());
}

bool AdvertTopOnBannerController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    AdvertBaseController::load(hostObject, listener);
    if (m_state == STATE_LOADING) return true;
    m_state = STATE_LOADING;
    platform::ads::TopOnExtras extras;
    extras[platform::ads::kTopOnBannerSizeKey] =
        platform::ads::TopOnBannerSize{platform::Services::device().screenWidth(), BANNER_HEIGHT, true};
    topOn().banner().loadBannerAd(U::text(ID()), extras);
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUTopOnBannerController load with " + U::text(ID()));
    baseOnRequest();
    return true;
}

bool AdvertTopOnBannerController::Loaded() {
    bool base = AdvertBaseController::Loaded();
    return base && m_state == STATE_LOADED;
}

bool AdvertTopOnBannerController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(hostObject, listener)) return false;
    bool top = platform::jsonText(m_cfgObj, CFG_TAG_BANNERPOSITION) == std::string(CFG_TAG_BP_TOPCENTER);
    topOn().banner().showBannerAd(U::text(ID()), top ? platform::ads::kTopOnBannerTop : platform::ads::kTopOnBannerBottom);
    return true;
}

bool AdvertTopOnBannerController::close() {
    AdvertBaseController::close();
    topOn().banner().removeBannerAd(U::text(ID()));
    return true;
}

void AdvertTopOnBannerController::onAdLoad(const std::string&) {
    baseOnLoaded();
    show(m_hostObject, m_listener.get());
}

void AdvertTopOnBannerController::onAdLoadFail(const std::string&, const std::string&, const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Banner onAdFailed message " + message);
    baseOnError(message);
}

void AdvertTopOnBannerController::onAdImpress(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer callback onAdImpress :" + unit);
}

void AdvertTopOnBannerController::onAdClick(const std::string&, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Banner HandleOnAdLeavingApplication message");
    baseOnClicked();
}

void AdvertTopOnBannerController::onAdAutoRefresh(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer callback onAdAutoRefresh :" + unit);
}

void AdvertTopOnBannerController::onAdAutoRefreshFail(const std::string& unit, const std::string& code,
                                                      const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG,
               "Developer callback onAdAutoRefreshFail : " + unit + "--code:" + code + "--msg:" + message);
}

void AdvertTopOnBannerController::onAdClose(const std::string&) { baseOnFinish(std::string("onAdClose")); }

void AdvertTopOnBannerController::onAdCloseButtonTapped(const std::string&, const TopOnCallbackInfo&) {
    baseOnFinish(std::string("onAdCloseButtonTapped"));
}

// ---- interstitial

AdvertTopOnInterstitialController::AdvertTopOnInterstitialController(const platform::JsonValue& cfgObj,
                                                                     const std::string& appName,
                                                                     const std::string& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
    m_type = AdvertManager::ADTYPE_INTERSTITIAL;
    m_source = AdvertManager::ADSOURCE_TOPON;
    m_controllerName = TAG;
    TopOnEventRouting::addInterstitial(ID(), this, lifeToken());
}

bool AdvertTopOnInterstitialController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    AdvertBaseController::load(hostObject, listener);
    if (m_state == STATE_LOADING) return true;
    m_state = STATE_LOADING;
    topOn().interstitial().loadInterstitialAd(U::text(ID()), {});
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUTopOnInterstitialController load with " + U::text(ID()));
    baseOnRequest();
    return true;
}

bool AdvertTopOnInterstitialController::Loaded() {
    bool base = AdvertBaseController::Loaded();
    return base && m_state == STATE_LOADED;
}

bool AdvertTopOnInterstitialController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(hostObject, listener)) return false;
    topOn().interstitial().showInterstitialAd(U::text(ID()));
    return true;
}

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
    baseOnShowed();
}

void AdvertTopOnInterstitialController::onInterstitialAdFailedToShow(const std::string& unit) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Developer callback onInterstitialAdFailedToShow :" + unit);
}

void AdvertTopOnInterstitialController::onInterstitialAdClose(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onAdClosed " + unit);
    baseOnFinish(std::string("AdClosed"));
}

void AdvertTopOnInterstitialController::onInterstitialAdClick(const std::string& unit, const TopOnCallbackInfo&) {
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
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
    m_type = AdvertManager::ADTYPE_REWARDVIDEO;
    m_source = AdvertManager::ADSOURCE_TOPON;
    m_controllerName = TAG;
    TopOnEventRouting::addRewardedVideo(ID(), this, lifeToken());
}

bool AdvertTopOnRewardedVideoController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    AdvertBaseController::load(hostObject, listener);
    if (m_state == STATE_LOADING) return true;
    m_state = STATE_LOADING;
    topOn().rewardedVideo().loadVideoAd(U::text(ID()), {});
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUTopOnRewardVideoController load with " + U::text(ID()));
    baseOnRequest();
    return true;
}

bool AdvertTopOnRewardedVideoController::Loaded() {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG,
               "VEMUTopOnRewardVideoController ID " + U::text(ID()) + " isLoaded called state " +
                   std::to_string(m_state));
    bool base = AdvertBaseController::Loaded();
    return base && m_state == STATE_LOADED;
}

bool AdvertTopOnRewardedVideoController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(hostObject, listener)) return false;
    topOn().rewardedVideo().showAd(U::text(ID()));
    return true;
}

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
    baseOnShowed();
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayEnd(const std::string& unit, const TopOnCallbackInfo&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Developer onRewardedVideoAdPlayEnd------ " + unit);
}

void AdvertTopOnRewardedVideoController::onRewardedVideoAdPlayFail(const std::string&, const std::string&,
                                                                   const std::string& message) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Rewardvideo onErrorShow message " + message);
    baseOnError(message);
}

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
    baseOnRewarded("onReward");
}
