#pragma once
// AdvertBaseController: one ad unit of one network in one format, for one
// placement. The base keeps the unit's settings (its "adList" entry), the
// load state, the validity of a loaded ad (age in tenths of a millisecond,
// number of shows), the load-and-show mode, and the life-event hooks; each
// hook updates the state, tells the listener (the placement) and reports one
// analytics event. The nine network controllers derive from it.
//
// Threads: main thread only. The network controllers hand every network
// event over to the main thread (engine::MainThreadQueue) before it reaches
// a hook, so the fields below have one thread at a time.
//
// Lifetime: owned by its placement. The host object and the listener are
// held weakly: once the host's object or the listener is destroyed they read
// as none, and events reach nobody.
#include <cstdint>
#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "platform/Json.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertControllerListener.h"
#include "sdk/advertisement/AdvertWeakRef.h"

class AdvertBaseController : public virtual AdvertLifeToken {
public:
    using HostObject = engine::Ref<engine::GameObject>;

    static constexpr const char* TAG = "AdvertBaseController";
    static constexpr const char* EVENT_TAG_ADID = "ad-id";
    static constexpr const char* EVENT_TAG_NAME = "event-name";
    static constexpr const char* EVENT_TAG_VALUE = "event-value";
    static constexpr const char* CFG_TAG_ADID = "adid";
    static constexpr const char* CFG_TAG_ADLOADSECOND = "loadSecond";
    static constexpr const char* CFG_TAG_ADSHOWTIMES = "showTimes";
    static constexpr int STATE_IDLE = 0;
    static constexpr int STATE_LOADING = 1;
    static constexpr int STATE_LOADED = 2;
    static constexpr int STATE_ERROR = -1;

    // Reads "adid" (none when absent), "loadSecond" and "showTimes"; an
    // entry without either number (or with one that is not an integer) gets
    // 0 for it, with one warning line.
    AdvertBaseController(const platform::JsonValue& cfgObj, const std::string& appName, const std::string& appDesc,
                         bool ifDebug);
    ~AdvertBaseController() override;
    AdvertBaseController(const AdvertBaseController&) = delete;
    AdvertBaseController& operator=(const AdvertBaseController&) = delete;

    // The bookkeeping every network controller runs first; see docs/ads.md.
    virtual bool load(const HostObject& hostObject, AdvertControllerListener* listener);
    // Whether an ad may be shown now; an ad grown too old starts a reload
    // and answers false. Banners never grow old.
    virtual bool Loaded();
    virtual bool show(const HostObject& hostObject, AdvertControllerListener* listener);
    virtual bool loadAndShow(const HostObject& hostObject, AdvertControllerListener* listener);
    virtual bool close();
    // Same type, source and configured unit id (a none id equals only none).
    virtual bool Equals(const AdvertBaseController& controller) const;
    // The unit in use: the test unit in debug mode when there is one.
    virtual VEMUString ID() const;
    virtual bool ifLoadAndShow() const { return m_ifLoadAndShow; }
    const std::string& Name() const { return m_controllerName; }
    std::string EventTagName() const;

    // Life-event hooks, called by the network controllers on the main thread.
    virtual void baseOnRequest();
    virtual void baseOnLoaded();
    virtual void baseOnShowed();
    virtual void baseOnClicked();
    virtual void baseOnRewarded(const std::string& message);
    virtual void baseOnError(const VEMUString& error);
    virtual void baseOnFinish(const VEMUString& info);
    virtual void baseOnDislike(const VEMUString& info);
    // A show that failed without a hook of its own: one error line, leaves
    // load-and-show mode, drops the host object and tells the listener
    // onAdShowFailed; no analytics event.
    virtual void baseOnShowFailed(const VEMUString& error);

    // ---- state, read-only
    int state() const { return m_state; }
    int type() const { return m_type; }
    const std::string& source() const { return m_source; }
    const VEMUString& configuredId() const { return m_id; }
    int showTimes() const { return m_showTimes; }
    int validShowTimes() const { return m_validShowTimes; }
    int validLoadSeconds() const { return m_validLoadSeconds; }
    int64_t loadDateTicks() const { return m_loadDate; }
    const HostObject& hostObject() const { return m_hostObject; }
    AdvertControllerListener* listener() const { return m_listener.get(); }
    const platform::JsonValue& cfgObj() const { return m_cfgObj; }

protected:
    // One line with tag "AdvertBaseController":
    // name + " ID " + ID + " source " + source + suffix.
    void baseLog(int level, const std::string& suffix) const;
    void report(const char* eventName, const VEMUString& value) const;
    void keep(const HostObject& hostObject, AdvertControllerListener* listener);
    // How a network controller's load begins: the base's bookkeeping, then
    // true when a request is to go out (none is on its way: the state is
    // loading from now on), false when one is on its way already.
    bool startLoad(const HostObject& hostObject, AdvertControllerListener* listener);

    std::string m_controllerName;
    platform::JsonValue m_cfgObj;
    HostObject m_hostObject;
    std::string m_appName;
    std::string m_appDesc;
    int m_type = 0;
    std::string m_source;
    VEMUString m_id;
    VEMUString m_testid;
    int m_validShowTimes = 0;
    int m_validLoadSeconds = 0;
    bool m_ifDebug = false;
    AdvertWeakRef<AdvertControllerListener> m_listener;
    bool m_ifLoadAndShow = false;
    int64_t m_loadDate = 0;  // local ticks (100 ns) of the last finished load
    int m_showTimes = 0;
    int m_state = STATE_IDLE;

private:
    // A request the network has not answered yet: one warning line when it
    // stays silent for AdvertManager::requestSilenceSeconds().
    uint64_t m_silenceTimer = 0;
};
