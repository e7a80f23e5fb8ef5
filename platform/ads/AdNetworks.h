#pragma once
// The process's three simulated ad networks, their presenter and settings.
//
// Settings file ("ad_networks.json" in the data folder; docs/ads.md):
//   { "<network name>": {<network settings>}, ... (one per network of the
//     table, AdNetworkTable.h: "TopOn", "Admob", "Unity"),
//     "presenter": {"displaySeconds": 0.5, "clickEachShow": false},
//     "stepMode": false }
// Network settings keys: see AdNetworkSettings::read. Absent file or keys
// keep the defaults, which fill every request after 0.05 s.
//
// Time: advance(seconds) moves every network's server clock and the
// headless presenter's; a driver calls it once per frame while
// hasTimedWork() (the SDK does, from the engine's main-thread queue). The
// wake handler is called whenever timed work appears.
//
// Threads: main thread, except waitIdle().
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/ads/AdNetworkTable.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/Admob.h"
#include "platform/ads/SimAdServer.h"
#include "platform/ads/TopOn.h"
#include "platform/ads/UnityAds.h"

namespace platform::ads {

struct AdNetworksSettings {
    AdNetworksSettings();
    // Each network's settings, by its name in the table (AdNetworkTable.h).
    AdNetworkSettings& of(const std::string& network) { return networks[network]; }
    const AdNetworkSettings& of(const std::string& network) const;
    std::map<std::string, AdNetworkSettings> networks;
    double displaySeconds = 0.5;
    bool clickEachShow = false;

    // Reads a settings document over the current values; fails (with the
    // reason) when the text is not a JSON object. A member of the wrong type
    // keeps its value and adds one line to `problems`.
    Status read(const std::string& text);
    std::vector<std::string> problems;
};

class AdNetworks {
public:
    static constexpr const char* kSettingsFileName = "ad_networks.json";

    static AdNetworks& global();
    // Replaces the three networks and the presenter with fresh ones (tests;
    // joins the old callback threads). Keeps the wake handler and dispatcher.
    static void resetGlobal();

    AdNetworks();

    // Every network of the table, in its order; none for another name.
    SimulatedNetwork* network(const std::string& name);
    // The three client libraries by their own types.
    TopOn& topOn() { return static_cast<TopOn&>(*network("TopOn")); }
    Admob& admob() { return static_cast<Admob&>(*network("Admob")); }
    UnityAds& unity() { return static_cast<UnityAds&>(*network("Unity")); }

    void configure(const AdNetworksSettings& settings);
    const AdNetworksSettings& settings() const { return m_settings; }
    // Every network's step mode at once (tests).
    void setStepMode(bool stepMode);

    // The presenter every network shows through; the headless one by default.
    void setPresenter(std::shared_ptr<AdPresenter> presenter);
    AdPresenter& presenter() { return *m_presenter; }
    std::shared_ptr<AdPresenter> sharedPresenter() const { return m_presenter; }
    HeadlessAdPresenter* headlessPresenter() { return m_headless; }

    // Hands the player's privacy choices to every network (their requests
    // and shows from now on carry them).
    void setPrivacy(const AdPrivacy& privacy);
    const AdPrivacy& privacy() const { return m_privacy; }

    void advance(double seconds);
    bool hasTimedWork() const;
    // Completes every pending load of every network (any mode).
    size_t stepAll();
    // Waits until the TopOn and Admob callback threads have delivered
    // everything posted so far.
    void waitIdle();

    void setWakeHandler(std::function<void()> wake);
    void setUnityDispatcher(UnityAds::Dispatcher dispatcher);

private:
    void wire();

    AdNetworksSettings m_settings;
    AdPrivacy m_privacy;
    bool stepping() const;

    std::vector<std::pair<std::string, std::unique_ptr<SimulatedNetwork>>> m_networks;  // table order
    std::shared_ptr<AdPresenter> m_presenter;
    HeadlessAdPresenter* m_headless = nullptr;
    std::function<void()> m_wake;
    UnityAds::Dispatcher m_dispatcher;
};

}  // namespace platform::ads
