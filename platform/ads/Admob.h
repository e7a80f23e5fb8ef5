#pragma once
// Our simulated client library of the "Admob" ad network.
//
// Every load is made on an ad object of its own (a banner view, an
// interstitial, a rewarded ad) created for one unit; its outcome and every
// later event of that ad are raised on that object's events, to the handlers
// subscribed to it. Readiness is asked of the object.
//
// Threads: create, subscribe, load, show, ask and destroy on the main thread.
// Every handler runs on the network's own callback thread, in event order,
// with the sender object kept alive for the call; a handler must hand the
// event over to the main thread before it touches game or SDK state.
//
// Simulation: loads are answered by the network's SimAdServer. A banner view
// displays itself (bottom or top edge, through the AdPresenter) once its ad
// has loaded, raising its opening event; an interstitial or rewarded ad can
// be shown once. An object stays alive while its ad is on screen, even when
// its owner lets go of it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/CallbackThread.h"
#include "platform/ads/SimAdServer.h"
#include "platform/ads/SimulatedNetwork.h"

namespace platform::ads {

// The network's published test units.
inline constexpr const char* kAdmobTestBannerUnit = "ca-app-pub-3940256099942544/6300978111";
inline constexpr const char* kAdmobTestInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";
inline constexpr const char* kAdmobTestRewardedUnit = "ca-app-pub-3940256099942544/5224354917";

// Argument records. toString() is each record's default text form: it names
// the record's type and nothing else.
struct AdmobEventArgs {
    std::string toString() const { return "Admob.EventArgs"; }
};
struct AdmobAdErrorEventArgs {
    std::string Message;
    std::string toString() const { return "Admob.AdErrorEventArgs"; }
};
struct AdmobReward {
    std::string Type;
    double Amount = 0;
    std::string toString() const { return "Admob.Reward"; }
};
struct AdmobInitializationStatus {
    std::string toString() const { return "Admob.InitializationStatus"; }
};
struct AdmobAdRequest {};  // no keywords, no extras

struct AdmobAdSize {
    int width = 320;
    int height = 50;
};
inline constexpr AdmobAdSize kAdmobBannerSize{320, 50};
enum class AdmobAdPosition { Top, Bottom };

class AdmobAd;
struct AdmobCore;  // the network's shared state

template <class Args>
class AdmobEvent {
public:
    using Handler = std::function<void(const std::shared_ptr<AdmobAd>& sender, const Args& args)>;
    void subscribe(Handler handler) { m_handlers.push_back(std::move(handler)); }
    const std::vector<Handler>& handlers() const { return m_handlers; }

private:
    std::vector<Handler> m_handlers;
};

class Admob;

class AdmobAd : public std::enable_shared_from_this<AdmobAd> {
public:
    virtual ~AdmobAd() = default;
    const std::string& unitId() const { return m_unit; }
    bool isDestroyed() const { return m_state == State::Destroyed; }
    bool isOnScreen() const { return m_state == State::Showing; }

protected:
    enum class State { Idle, Loading, Loaded, Showing, Used, Destroyed };
    AdmobAd(std::shared_ptr<AdmobCore> core, std::string unit) : m_core(std::move(core)), m_unit(std::move(unit)) {}
    template <class Args>
    void raise(const AdmobEvent<Args>& event, Args args);
    void requestLoad(std::function<void(AdmobAd&, const LoadOutcome&)> onOutcome);
    bool present(AdFormat format, const std::string& position);
    void withdraw();
    void record(const std::string& call);
    bool rollShowFailure();
    bool rollReward();

    friend class Admob;
    friend struct AdmobCore;
    std::weak_ptr<AdmobCore> m_core;
    std::string m_unit;
    State m_state = State::Idle;
    uint64_t m_presentation = 0;

public:
    // Called by the network with the presenter's reports (main thread).
    virtual void onClicked() = 0;
    virtual void onCompleted() {}
    virtual void onClosed() = 0;
};

class AdmobBannerView : public AdmobAd {
public:
    AdmobEvent<AdmobEventArgs> OnAdLoaded;
    AdmobEvent<AdmobAdErrorEventArgs> OnAdFailedToLoad;
    AdmobEvent<AdmobEventArgs> OnAdOpening;
    AdmobEvent<AdmobEventArgs> OnAdClosed;
    AdmobEvent<AdmobEventArgs> OnAdLeavingApplication;

    void loadAd(const AdmobAdRequest& request);
    void destroy();
    AdmobAdSize size() const { return m_size; }
    AdmobAdPosition position() const { return m_position; }

    void onClicked() override;
    void onClosed() override;

private:
    friend class Admob;
    AdmobBannerView(std::shared_ptr<AdmobCore> core, std::string unit, AdmobAdSize size, AdmobAdPosition position)
        : AdmobAd(std::move(core), std::move(unit)), m_size(size), m_position(position) {}
    AdmobAdSize m_size;
    AdmobAdPosition m_position;
};

// What interstitials and rewarded ads share: one load, readiness asked of
// the object, one show.
class AdmobFullScreenAd : public AdmobAd {
public:
    AdmobEvent<AdmobEventArgs> OnAdLoaded;
    AdmobEvent<AdmobAdErrorEventArgs> OnAdFailedToLoad;
    AdmobEvent<AdmobEventArgs> OnAdOpening;
    AdmobEvent<AdmobAdErrorEventArgs> OnAdFailedToShow;
    AdmobEvent<AdmobEventArgs> OnAdClosed;

    void loadAd(const AdmobAdRequest& request);
    bool isLoaded() const { return m_state == State::Loaded; }
    void show();

    void onClosed() override;

protected:
    AdmobFullScreenAd(std::shared_ptr<AdmobCore> core, std::string unit, std::string kind, AdFormat format)
        : AdmobAd(std::move(core), std::move(unit)), m_kind(std::move(kind)), m_format(format) {}
    // Runs just before the ad opens.
    virtual void beforeOpening() {}

    std::string m_kind;  // "InterstitialAd" or "RewardedAd", for the call journal
    AdFormat m_format;
};

class AdmobInterstitialAd : public AdmobFullScreenAd {
public:
    AdmobEvent<AdmobEventArgs> OnAdLeavingApplication;

    void destroy();
    void onClicked() override;

private:
    friend class Admob;
    AdmobInterstitialAd(std::shared_ptr<AdmobCore> core, std::string unit)
        : AdmobFullScreenAd(std::move(core), std::move(unit), "InterstitialAd", AdFormat::Interstitial) {}
};

class AdmobRewardedAd : public AdmobFullScreenAd {
public:
    AdmobEvent<AdmobReward> OnUserEarnedReward;

    void onClicked() override;
    void onCompleted() override;

private:
    friend class Admob;
    AdmobRewardedAd(std::shared_ptr<AdmobCore> core, std::string unit)
        : AdmobFullScreenAd(std::move(core), std::move(unit), "RewardedAd", AdFormat::Rewarded) {}
    void beforeOpening() override;
    bool m_pays = false;
    bool m_rewarded = false;
};

class Admob : public SimulatedNetwork {
public:
    Admob();
    ~Admob() override;
    Admob(const Admob&) = delete;
    Admob& operator=(const Admob&) = delete;

    // Returns at once; the completion runs later on the callback thread.
    void initialize(std::function<void(const AdmobInitializationStatus&)> completion);
    int initCount() const;

    std::shared_ptr<AdmobBannerView> createBannerView(const std::string& unit, AdmobAdSize size,
                                                      AdmobAdPosition position);
    std::shared_ptr<AdmobInterstitialAd> createInterstitialAd(const std::string& unit);
    std::shared_ptr<AdmobRewardedAd> createRewardedAd(const std::string& unit);

    SimAdServer& server() override;
    CallbackThread& callbacks();
    void setPresenter(std::shared_ptr<AdPresenter> presenter) override;
    void waitIdle() override { callbacks().waitIdle(); }
    size_t objectsOnScreen() const;

private:
    std::shared_ptr<AdmobCore> m_core;
};

}  // namespace platform::ads
