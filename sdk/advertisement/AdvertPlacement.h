#pragma once
// AdvertPlacement: one named ad position with one ad type. It owns one
// controller per "adList" entry, loads them all, shows one picked by its play
// model (priority, rotation remembered across runs, or chance), refuses while
// switched off or before the app has run often enough, and passes every
// controller event on to the caller's listener stamped with its own type and
// position name.
//
// Threads: main thread only (controller events arrive there; docs/ads.md).
// Every show asked of a placement ends in exactly one onAdError or
// onAdFinished of the caller's listener (the one given, else the stored one):
// a refused show hears onAdError with the refusal's reason from the
// main-thread queue (never from inside show()); a started full-screen show
// hears onAdFinished at its close (or the watchdog's), or onAdError with the
// network's text when its show fails before the ad is on screen.
//
// Lifetime: owned by the ad manager for the process. The caller's listener
// is held weakly: the last non-none listener given to a load or show that was
// not refused, until it is destroyed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "platform/Json.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertBaseController.h"
#include "sdk/advertisement/AdvertControllerListener.h"
#include "sdk/advertisement/AdvertListener.h"

class AdvertPlacement : public AdvertControllerListener {
public:
    using HostObject = engine::Ref<engine::GameObject>;

    static constexpr const char* TAG = "AdvertPlacement adver";
    static constexpr int SHOWTYPE_PRIORITY = 0;
    static constexpr int SHOWTYPE_ROTATE = 1;
    static constexpr int SHOWTYPE_RANDOM = 2;

    AdvertPlacement(int type, std::string position, int showType, int validLaunchTimes, bool ifShow, bool ifDebug);
    ~AdvertPlacement() override;

    virtual int ValidLaunchTime() const { return m_validLaunchTimes; }
    // Builds the controller of one "adList" entry (by source and this
    // placement's type) and appends it; refusals are one error line.
    virtual void addAdvertController(const platform::JsonValue& cfgObj, const VEMUString& source);
    // Appends a controller made elsewhere (tests, other controller families).
    void appendController(std::unique_ptr<AdvertBaseController> controller);

    int getNextControllerIndex(int currentIndex) const;
    int CurrentShowIndexByShowType();
    bool internalLoad(const HostObject& hostObject, AdvertListener* listener, bool ifLoadAndShow);
    bool load(const HostObject& hostObject, AdvertListener* listener = nullptr);
    bool loadAndShow(const HostObject& hostObject, AdvertListener* listener = nullptr);
    // Asks every controller (each question may start a reload).
    virtual bool isLoaded();
    virtual bool show(const HostObject& hostObject, AdvertListener* listener = nullptr);
    virtual bool close();
    int getControllerIndex(const AdvertBaseController& controller) const;

    // AdvertControllerListener
    void onAdLoaded(AdvertBaseController& controller) override;
    void onAdShowed(AdvertBaseController& controller) override;
    void onAdClicked(AdvertBaseController& controller) override;
    void onAdRewarded(AdvertBaseController& controller, const std::string& message) override;
    void onAdError(AdvertBaseController& controller, const VEMUString& error) override;
    void onAdFinish(AdvertBaseController& controller) override;
    void onAdShowFailed(AdvertBaseController& controller, const VEMUString& error) override;

    // ---- state, read-only
    int type() const { return m_type; }
    const std::string& position() const { return m_position; }
    int showType() const { return m_showType; }
    bool ifShow() const { return m_ifShow; }
    bool ifDebug() const { return m_ifDebug; }
    AdvertListener* listener() const { return m_listener.get(); }
    int lastIndex() const { return m_lastIndex; }
    const VEMUString& error() const { return m_error; }
    bool ifRewarded() const { return m_ifRewarded; }
    const std::vector<std::unique_ptr<AdvertBaseController>>& controllers() const { return m_controllerList; }
    // The controller whose full-screen ad is on screen (from its show until
    // its close, the watchdog or its failed show), or none. While one is,
    // show() refuses.
    const AdvertBaseController* fullScreenOnScreen() const { return m_onScreen; }

protected:
    // The close that never came: one warning, then the controller finishes
    // as if its network had reported the close.
    void onCloseWatchdog();
    // A show that cannot happen: onAdError(type, position, reason) for
    // `listener`, posted to the main-thread queue.
    void refuseShow(AdvertListener* listener, const std::string& reason);
    // The on-screen controller's show failed before its ad came up: the
    // guard is released, the listener hears the error, and the controller
    // loads again (from the main-thread queue) for the next show.
    void showFailed(AdvertBaseController& controller, const std::string& error);

    AdvertBaseController* m_onScreen = nullptr;
    bool m_onScreenOpened = false;  // the on-screen controller's ad has been shown
    // Closed by the watchdog: its late close (if it ever comes) is not a
    // second finish for the listener.
    const AdvertBaseController* m_closedByWatchdog = nullptr;
    uint64_t m_closeWatchdog = 0;

    int m_type;
    std::string m_position;
    int m_showType;
    int m_validLaunchTimes;
    bool m_ifShow;
    bool m_ifDebug;
    AdvertWeakRef<AdvertListener> m_listener;
    int m_lastIndex = -1;
    VEMUString m_error;
    bool m_ifRewarded = false;
    std::vector<std::unique_ptr<AdvertBaseController>> m_controllerList;

private:
    // The refusal's line (also logged) when the run count is below the limit.
    std::optional<std::string> refusedByLaunchTime(const char* what) const;
};
