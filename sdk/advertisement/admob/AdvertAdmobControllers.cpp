// The three "Admob" controllers.
#include "sdk/advertisement/AdvertControllerFamily.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/AdvertNetworks.h"
#include "sdk/advertisement/admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/admob/AdvertAdmobFullScreenController.h"
#include "sdk/advertisement/admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/admob/AdvertAdmobRewardedVideoController.h"

namespace {
using U = VEMUUtil;
using namespace platform::ads;

// Asks the hub on each call, so no reference to the library object is kept in this file.
Admob& admob() { return AdvertNetworks::hub().admob(); }

// "appid" is only recorded: the client library starts without it.
void start(const VEMUString&, bool) {
    // The status is turned into text inside the callback, because the reference may not outlive
    // it; only the copied string travels to the main thread. The result is just logged, and no
    // load here waits for it.
    admob().initialize([](const AdmobInitializationStatus& status) {
        std::string text = status.toString();
        AdvertNetworks::toMainThread(
            [text] { U::VEMULog(U::LOG_TYPE_DEBUG, AdvertManager::TAG, "initVendor init admob status " + text); });
    });
}

// Subscribes `handler` of the controller to `event`. The library calls the
// subscription on its own thread; it hands the event to the main thread,
// where it reaches the controller only if the controller still exists.
template <class C, class Args>
void subscribe(AdmobEvent<Args>& event, std::weak_ptr<C> controller,
               void (C::*handler)(const std::shared_ptr<AdmobAd>&, const Args&)) {
    // Holding the controller weakly keeps a subscription from prolonging its life. sender and args
    // are captured by value, since the task runs after the library's callback may have returned.
    event.subscribe([controller, handler](const std::shared_ptr<AdmobAd>& sender, const Args& args) {
        AdvertNetworks::toMainThread([controller, handler, sender, args] {
            // The lock is taken on the main thread and held during the call, so the controller
            // cannot vanish halfway through its handler.
            if (auto self = controller.lock()) (self.get()->*handler)(sender, args);
        });
    });
}
}  // namespace

// Built once, on the first call, and valid from then on, so callers may keep the reference. The
// placement's type selects one of the three controller classes.
const AdvertControllerFamily& admobControllerFamily() {
    static const AdvertControllerFamily family{
        AdvertManager::ADSOURCE_ADMOB,
        &makeAdvertControllerOfType<AdvertAdmobBannerController, AdvertAdmobInterstitialController,
                                    AdvertAdmobRewardedVideoController>,
        &start};
    return family;
}

// ---- shared by the full-screen formats

bool AdvertAdmobFullScreenController::Loaded() {
    // The base is asked first and in every case, as its answer may involve starting a reload. The
    // ad object is fetched afterwards, so that a replaced one is not consulted.
    bool base = AdvertBaseController::Loaded();
    AdmobFullScreenAd* ad = fullScreenAd();
    return base && ad && ad->isLoaded();
}

// Relies on the base show() returning true only while an ad object exists, since the pointer is
// used without a test. The result true means the show was requested; whether the ad opened is told
// by a later event.
bool AdvertAdmobFullScreenController::show(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(hostObject, listener)) return false;
    fullScreenAd()->show();
    return true;
}

// ---- banner

AdvertAdmobBannerController::AdvertAdmobBannerController(const platform::JsonValue& cfgObj, const std::string& appName,
                                                         const std::string& appDesc, bool ifDebug)
    : AdvertBaseController(cfgObj, appName, appDesc, ifDebug) {
    // Set in the body because these are members of the base class. The banner type also keeps the
    // placement from guarding its show as full-screen.
    m_type = AdvertManager::ADTYPE_BANNER;
    m_source = AdvertManager::ADSOURCE_ADMOB;
    m_controllerName = TAG;
    m_testid = std::string(kAdmobTestBannerUnit);
}

AdvertAdmobBannerController::~AdvertAdmobBannerController() {
    // Destroyed explicitly, because queued events hold the view as their sender and dropping this
    // pointer alone might not end it.
    if (m_BannerAd) m_BannerAd->destroy();
}

// Returns true even when startLoad() declines, so the result does not prove that a new request
// went out.
bool AdvertAdmobBannerController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!startLoad(hostObject, listener)) return true;
    m_bannerReady = false;
    // The old view goes before the new one is made, otherwise two banners could sit at the bottom
    // edge.
    if (m_BannerAd) m_BannerAd->destroy();
    m_BannerAd = admob().createBannerView(U::text(ID()), kAdmobBannerSize, AdmobAdPosition::Bottom);
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUAdAdmobBannerController show with " + U::text(ID()));
    auto self = weakAs(this);
    // All handlers are attached before loadAd(), so that no event of the request can be missed.
    subscribe(m_BannerAd->OnAdLoaded, self, &AdvertAdmobBannerController::HandleOnAdLoaded);
    subscribe(m_BannerAd->OnAdFailedToLoad, self, &AdvertAdmobBannerController::HandleOnAdFailedToLoad);
    subscribe(m_BannerAd->OnAdOpening, self, &AdvertAdmobBannerController::HandleOnAdOpened);
    subscribe(m_BannerAd->OnAdClosed, self, &AdvertAdmobBannerController::HandleOnAdClosed);
    subscribe(m_BannerAd->OnAdLeavingApplication, self, &AdvertAdmobBannerController::HandleOnAdLeavingApplication);
    m_BannerAd->loadAd(AdmobAdRequest{});
    baseOnRequest();
    return true;
}

// The view is not asked whether it is loaded; m_bannerReady carries that answer from the loaded
// event. The base call comes first so that it runs even when the flag is false.
bool AdvertAdmobBannerController::Loaded() {
    bool base = AdvertBaseController::Loaded();
    return base && m_bannerReady;
}

bool AdvertAdmobBannerController::close() {
    AdvertBaseController::close();
    if (m_BannerAd) {
        m_BannerAd->destroy();
        // Cleared as well as destroyed, so a loaded event still in the queue no longer matches the
        // current view.
        m_BannerAd = nullptr;
    }
    m_bannerReady = false;
    return true;
}

void AdvertAdmobBannerController::HandleOnAdLoaded(const Sender& sender, const AdmobEventArgs&) {
    // A late event of a view that close() or a later load released makes
    // nothing ready.
    if (sender && sender == m_BannerAd) m_bannerReady = true;
    baseOnLoaded();
}

void AdvertAdmobBannerController::HandleOnAdFailedToLoad(const Sender&, const AdmobAdErrorEventArgs& args) {
    // The prefixed text is both logged and handed on as the error; the interstitial and rewarded
    // handlers hand on the bare message.
    std::string text = "errcode " + args.Message;
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Banner onAdFailed message " + text);
    baseOnError(text);
}

void AdvertAdmobBannerController::HandleOnAdOpened(const Sender&, const AdmobEventArgs&) { baseOnShowed(); }

void AdvertAdmobBannerController::HandleOnAdClosed(const Sender&, const AdmobEventArgs& args) {
    baseOnFinish(args.toString());
}

void AdvertAdmobBannerController::HandleOnAdLeavingApplication(const Sender&, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Banner HandleOnAdLeavingApplication message");
    // Leaving the application is what counts as a click here; no separate click event is
    // subscribed.
    baseOnClicked();
}

// ---- interstitial

AdvertAdmobInterstitialController::AdvertAdmobInterstitialController(const platform::JsonValue& cfgObj,
                                                                     const std::string& appName,
                                                                     const std::string& appDesc, bool ifDebug)
    : AdvertAdmobFullScreenController(cfgObj, appName, appDesc, ifDebug) {
    // This type is one of those the placement treats as full-screen, so a show gets its guard and
    // close watchdog.
    m_type = AdvertManager::ADTYPE_INTERSTITIAL;
    m_source = AdvertManager::ADSOURCE_ADMOB;
    m_controllerName = TAG;
    m_testid = std::string(kAdmobTestInterstitialUnit);
}

AdvertAdmobInterstitialController::~AdvertAdmobInterstitialController() {
    if (m_InterstitialAd) m_InterstitialAd->destroy();
    // Retired ads are those whose closed event has not come yet; without this loop nothing would
    // destroy them once the controller is gone.
    for (auto& ad : m_retired) ad->destroy();
}

bool AdvertAdmobInterstitialController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!startLoad(hostObject, listener)) return true;
    if (m_InterstitialAd) {
        // The show-count reload comes while the ad is on screen: its object
        // goes only when its closed event arrives.
        if (m_InterstitialAd->isOnScreen()) m_retired.push_back(m_InterstitialAd);
        else m_InterstitialAd->destroy();
    }
    // Each load uses a fresh ad object, and the handlers have to be subscribed again for it.
    m_InterstitialAd = admob().createInterstitialAd(U::text(ID()));
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUAdAdmobInterstitialController load with " + U::text(ID()));
    auto self = weakAs(this);
    subscribe(m_InterstitialAd->OnAdLoaded, self, &AdvertAdmobInterstitialController::HandleOnAdLoaded);
    subscribe(m_InterstitialAd->OnAdFailedToLoad, self, &AdvertAdmobInterstitialController::HandleOnAdFailedToLoad);
    subscribe(m_InterstitialAd->OnAdOpening, self, &AdvertAdmobInterstitialController::HandleOnAdOpened);
    subscribe(m_InterstitialAd->OnAdClosed, self, &AdvertAdmobInterstitialController::HandleOnAdClosed);
    subscribe(m_InterstitialAd->OnAdFailedToShow, self, &AdvertAdmobInterstitialController::HandleOnAdFailedToShow);
    subscribe(m_InterstitialAd->OnAdLeavingApplication, self,
              &AdvertAdmobInterstitialController::HandleOnAdLeavingApplication);
    m_InterstitialAd->loadAd(AdmobAdRequest{});
    baseOnRequest();
    return true;
}


void AdvertAdmobInterstitialController::HandleOnAdLoaded(const Sender&, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onInteractionAdLoad");
    // No ready flag is needed as with the banner: Loaded() of the full-screen base asks the ad
    // object itself.
    baseOnLoaded();
}

void AdvertAdmobInterstitialController::HandleOnAdFailedToLoad(const Sender&, const AdmobAdErrorEventArgs& args) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Interstitial onError message " + args.Message);
    baseOnError(args.Message);
}

void AdvertAdmobInterstitialController::HandleOnAdOpened(const Sender&, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onAdShow");
    baseOnShowed();
}

void AdvertAdmobInterstitialController::HandleOnAdClosed(const Sender& sender, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onAdClosed");
    // Reported for a retired ad as well as for the current one, because the ad the user closes may
    // already have been replaced by a reload.
    baseOnFinish(std::string("AdClosed"));
    for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
        // If ad A is on screen while a reload creates B, A waits in m_retired and is destroyed
        // here on its own closed event. The current ad is not in the list and stays until the next
        // load or the destructor.
        if (*it == sender) {
            (*it)->destroy();
            m_retired.erase(it);
            // The erase invalidates the iterator, so the loop has to end here.
            break;
        }
    }
}

void AdvertAdmobInterstitialController::HandleOnAdFailedToShow(const Sender& sender,
                                                               const AdmobAdErrorEventArgs& args) {
    // Only the current object's show is this controller's: a replaced one
    // that fails says nothing about the ad now loaded.
    if (sender && sender != m_InterstitialAd) return;
    baseOnShowFailed(args.Message);
}

void AdvertAdmobInterstitialController::HandleOnAdLeavingApplication(const Sender&, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Interstitial onAdLeftApplication");
    // As with the banner, leaving the application is reported as the click.
    baseOnClicked();
}

// ---- rewarded video

AdvertAdmobRewardedVideoController::AdvertAdmobRewardedVideoController(const platform::JsonValue& cfgObj,
                                                                       const std::string& appName,
                                                                       const std::string& appDesc, bool ifDebug)
    : AdvertAdmobFullScreenController(cfgObj, appName, appDesc, ifDebug) {
    // A reward type is full-screen for the placement too, so it is guarded in the same way as the
    // interstitial.
    m_type = AdvertManager::ADTYPE_REWARDVIDEO;
    m_source = AdvertManager::ADSOURCE_ADMOB;
    m_controllerName = TAG;
    m_testid = std::string(kAdmobTestRewardedUnit);
}

bool AdvertAdmobRewardedVideoController::load(const HostObject& hostObject, AdvertControllerListener* listener) {
    if (!startLoad(hostObject, listener)) return true;
    // Only drops this controller's reference to the previous ad; events queued with that ad as
    // sender keep it alive until they have run.
    m_RewardedAd = admob().createRewardedAd(U::text(ID()));
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "VEMUAdAdmobRewardVideoController load with " + U::text(ID()));
    auto self = weakAs(this);
    using C = AdvertAdmobRewardedVideoController;
    subscribe(m_RewardedAd->OnAdLoaded, self, &C::HandleRewardedAdLoaded);
    subscribe(m_RewardedAd->OnAdFailedToLoad, self, &C::HandleRewardedAdFailedToLoad);
    subscribe(m_RewardedAd->OnAdOpening, self, &C::HandleRewardedAdOpening);
    subscribe(m_RewardedAd->OnAdFailedToShow, self, &C::HandleRewardedAdFailedToShow);
    // The reward is an event of its own, apart from the close, so the two reach the listener as
    // separate calls.
    subscribe(m_RewardedAd->OnUserEarnedReward, self, &C::HandleUserEarnedReward);
    subscribe(m_RewardedAd->OnAdClosed, self, &C::HandleRewardedAdClosed);
    m_RewardedAd->loadAd(AdmobAdRequest{});
    baseOnRequest();
    return true;
}


void AdvertAdmobRewardedVideoController::HandleRewardedAdLoaded(const Sender&, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "RewardVideo onInteractionAdLoad");
    baseOnLoaded();
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToLoad(const Sender&, const AdmobAdErrorEventArgs& args) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "RewardVideo onError message " + args.Message);
    baseOnError(args.Message);
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdOpening(const Sender&, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdShow");
    baseOnShowed();
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdFailedToShow(const Sender&, const AdmobAdErrorEventArgs& args) {
    U::VEMULog(U::LOG_TYPE_ERROR, TAG, "Rewardvideo onErrorShow message " + args.Message);
    // Passed on as an ordinary error, unlike the interstitial's failed show. The placement's
    // onAdError() takes it as a failed show as long as this controller holds the guard and its ad
    // has not opened.
    baseOnError(args.Message);
}

void AdvertAdmobRewardedVideoController::HandleUserEarnedReward(const Sender&, const AdmobReward& reward) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdReward");
    // The reward travels as text only; the placement records that there was one and does not
    // forward the text.
    baseOnRewarded(reward.toString());
}

void AdvertAdmobRewardedVideoController::HandleRewardedAdClosed(const Sender&, const AdmobEventArgs&) {
    U::VEMULog(U::LOG_TYPE_DEBUG, TAG, "Rewardvideo onAdClosed");
    // Says only that the ad has closed. It is raised with or without a reward, so a finish must
    // not be read as one.
    baseOnFinish(std::string("AdClosed"));
}
