/*
 * Connects the simulated ad networks to the engine's main-thread queue and gives them their
 * privacy choices and settings. A wake call from the networks queues a pump, which advances them
 * by the elapsed clock time and queues itself again while timed work remains. The pump's state is
 * shared by the wake handler, the pump and the reset, and a generation number separates pumps
 * queued before a reset from later ones.
 */
#include "sdk/advertisement/AdvertNetworks.h"

#include <string>

#include "engine/MainThreadQueue.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMUUtil.h"
#include "sdk/advertisement/AdvertTimers.h"

namespace {
constexpr const char* kTag = "AdvertNetworks";

// While posted is true, one pump of the current generation is queued or running, and wake() adds
// no second one.
struct PumpState {
    bool wired = false;
    bool posted = false;
    int generation = 0;
    double last = 0;
};
PumpState& pump() {
    static PumpState state;
    return state;
}

void runPump(int generation) {
    PumpState& state = pump();
    // It returns without touching posted, which by now belongs to the newer generation: a pump
    // queued with 0 does nothing once a reset has made it 1.
    if (generation != state.generation) return;  // a pump of networks that were replaced
    double now = platform::Services::clock().monotonicSeconds();
    double elapsed = now - state.last;
    state.last = now;
    auto& networks = AdvertNetworks::hub();
    // A clock that went backwards counts as no time. With last at 10.0 and now at 10.5, the
    // networks advance by 0.5 seconds.
    networks.advance(elapsed > 0 ? elapsed : 0);
    // Posted stays true on the repeat path; clearing it when work runs out lets the next wake
    // start a pump.
    if (networks.hasTimedWork()) {
        engine::MainThreadQueue::global().post([generation] { runPump(generation); });
    } else {
        state.posted = false;
    }
}

void wake() {
    PumpState& state = pump();
    if (state.posted) return;
    state.posted = true;
    // Restarting the time here keeps idle time out of the first advance: after 30 idle seconds,
    // only the time since this wake counts.
    state.last = platform::Services::clock().monotonicSeconds();
    int generation = state.generation;
    engine::MainThreadQueue::global().post([generation] { runPump(generation); });
}

void wire() {
    // What TopOn's and Admob's callback threads were handed before a frame
    // (answers to loads, shows, closes) is posted before that frame drains
    // the queue: a game never waits for them itself.
    static const bool handOver = [] {
        engine::MainThreadQueue::global().addHandOver([] { AdvertNetworks::hub().waitIdle(); });
        return true;
    }();
    (void)handOver;
    auto& networks = AdvertNetworks::hub();
    // These two handlers are set on the hub itself, so a fresh hub needs them again.
    networks.setWakeHandler(wake);
    networks.setUnityDispatcher([](std::function<void()> work) { AdvertNetworks::toMainThread(std::move(work)); });
    pump().wired = true;
}
}  // namespace

void AdvertNetworks::applyPrivacy(const VEMUPrivacy& privacy) {
    platform::ads::AdPrivacy p;
    p.consent = privacy.consent == VEMUConsent::Granted  ? platform::ads::AdConsent::Granted
                : privacy.consent == VEMUConsent::Denied ? platform::ads::AdConsent::Denied
                                                         : platform::ads::AdConsent::Unknown;
    p.childDirected = privacy.childDirected;
    p.underAgeOfConsent = privacy.underAgeOfConsent;
    p.doNotSell = privacy.doNotSell;
    hub().setPrivacy(p);
    VEMUUtil::VEMULog(VEMUUtil::LOG_TYPE_DEBUG, kTag,
                      std::string("privacy handed to the networks: ") + (p.personalised() ? "personalised" : "non-personalised") +
                          " ads, " + (p.sendsDeviceId() ? "device id sent" : "no device id"));
}

void AdvertNetworks::prepare() {
    if (!pump().wired) wire();
    // Done before the settings file is looked for, so the early returns below cannot skip it.
    applyPrivacy(VEMUManager::privacy());
    std::string path = platform::Services::files().persistentDataPath() + "/" +
                       platform::ads::AdNetworks::kSettingsFileName;
    auto text = platform::Services::files().readText(path);
    if (!text) return;  // no file: the defaults, which fill every request
    platform::ads::AdNetworksSettings settings = hub().settings();
    // Reading works on a copy, so a failed read leaves the hub's settings as they were.
    if (const platform::Status read = settings.read(*text); !read) {
        VEMUUtil::VEMULog(VEMUUtil::LOG_TYPE_ERROR, kTag, "ad network settings " + path + " not read: " + read.error());
        return;
    }
    // Problems are logged one by one but do not stop the settings from being applied.
    for (const std::string& problem : settings.problems)
        VEMUUtil::VEMULog(VEMUUtil::LOG_TYPE_ERROR, kTag, "ad network settings " + path + ": " + problem);
    hub().configure(settings);
}

void AdvertNetworks::toMainThread(std::function<void()> work) { engine::MainThreadQueue::global().post(std::move(work)); }

void AdvertNetworks::resetForTests(bool stepMode) {
    // The old networks go first, so that wire() and the step mode below reach the new hub.
    platform::ads::AdNetworks::resetGlobal();
    AdvertTimers::resetForTests();
    PumpState& state = pump();
    ++state.generation;
    state.posted = false;
    wire();
    hub().setStepMode(stepMode);
}

namespace {
// The constant exists for its initializer, which registers the reset with step mode off.
[[maybe_unused]] const bool kReset = platform::ProcessState::add("AdvertNetworks", platform::ProcessState::kNetworks,
                                                                 [] { AdvertNetworks::resetForTests(false); });
}  // namespace
