#include "app/Runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/AdEventRecorder.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/GameComponents.h"
#include "game/GameUI.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/ads/AdNetworks.h"

namespace {

// The terminal: stdout belongs to the program's own results (the
// autoplayer's lines), so log lines go to stderr as "[channel] line". Quiet
// (the default): warnings and errors; the ordinary lines (the game's own, a
// domino count per fallen domino among them, and the SDK's "VEMUMSG ...")
// go to the log file only. Verbose: every line.
class TerminalLogSink : public platform::LogSink {
public:
    explicit TerminalLogSink(bool verbose) : m_verbose(verbose) {}
    void write(platform::LogChannel channel, const std::string& line) override {
        if (!m_verbose && channel == platform::LogChannel::Ordinary) return;
        std::fprintf(stderr, "[%s] %s\n", platform::channelName(channel), line.c_str());
    }

private:
    bool m_verbose;
};

}  // namespace

void registerAllComponents() {
    static const bool once = [] {
        auto& registry = engine::ComponentRegistry::global();
        engine::registerPhysicsComponents(registry);
        registerGameComponents(registry);
        return true;
    }();
    (void)once;
}

namespace {

// The recording headless presenter, put in place once for the process (with
// the networks' display settings; the SDK's start-up may read new ones).
void presentAdsHeadless() {
    platform::ads::AdNetworks& networks = platform::ads::AdNetworks::global();
    if (dynamic_cast<adevents::RecordingAdPresenter*>(&networks.presenter()) && networks.headlessPresenter()) return;
    auto headless = std::make_shared<platform::ads::HeadlessAdPresenter>(networks.settings().displaySeconds);
    headless->setClickEachShow(networks.settings().clickEachShow);
    networks.setPresenter(std::make_shared<adevents::RecordingAdPresenter>(std::move(headless)));
}

}  // namespace

Runner::Runner(RunnerSettings settings) : m_settings(std::move(settings)) {}

Runner::~Runner() {
    if (m_headlessAds) platform::ads::AdNetworks::global().setPresenter(std::move(m_headlessAds));
    m_events.detach();
    m_world.reset();
    m_services.reset();
}

bool Runner::start(std::string& error, int firstScene) {
    registerAllComponents();
    // A Runner is one run of the app: the Play counter starts again.
    GameUI::levelValue = 0;

    platform::ServiceOptions serviceOptions;
    serviceOptions.assetsDir = m_settings.assetsDir;
    serviceOptions.dataDir = m_settings.dataDir;
    serviceOptions.language = m_settings.language;
    serviceOptions.memoryPreferences = m_settings.memoryPreferences;
    serviceOptions.logFileName = kLogFileName;
    serviceOptions.maxFileBytes = kDataFileMaxBytes;
    if (m_settings.logToStderr) serviceOptions.terminal = std::make_shared<TerminalLogSink>(m_settings.verbose);
    std::unique_ptr<platform::ServiceSet> set = platform::makeServices(serviceOptions);
    if (m_settings.virtualTime) {
        auto clock = std::make_unique<platform::ManualClock>(platform::SystemClock().localNowTicks());
        m_clock = clock.get();
        set->clock = std::move(clock);
    } else {
        set->clock = std::make_unique<platform::SystemClock>();
    }
    set->random = std::make_unique<platform::StdRandom>();
    if (!m_settings.eventsOut.empty()) {
        errno = 0;
        auto events = std::make_unique<platform::FileEventRecorder>(m_settings.eventsOut, *set->log);
        if (!events->isOpen()) {
            const int cause = errno;
            error = "cannot open the events file " + m_settings.eventsOut +
                    (cause ? std::string(": ") + std::strerror(cause) : std::string());
            m_startFailure = StartFailure::EventsFile;
            return false;
        }
        set->events = std::move(events);
    }
    m_services = std::make_unique<platform::ScopedServices>(std::move(set));

    presentAdsHeadless();

    m_world = std::make_unique<engine::World>();
    m_world->screen() = {m_settings.screenWidth, m_settings.screenHeight};
    if (m_clock) m_world->setVirtualClock(m_clock);
    engine::Physics::install(*m_world);
    m_events.attach(*m_world);

    engine::BuildOrder order;
    if (!order.load(m_settings.assetsDir + "/scenes", error)) {
        m_startFailure = StartFailure::Assets;
        return false;
    }
    m_world->setBuildOrder(std::move(order));
    if (!m_world->loadSceneNow(firstScene)) {
        error = "cannot load scene " + std::to_string(firstScene);
        m_startFailure = StartFailure::Assets;
        return false;
    }
    return true;
}

void Runner::presentAds(std::shared_ptr<platform::ads::AdPresenter> presenter) {
    platform::ads::AdNetworks& networks = platform::ads::AdNetworks::global();
    if (!m_headlessAds) m_headlessAds = networks.sharedPresenter();
    networks.setPresenter(std::make_shared<adevents::RecordingAdPresenter>(std::move(presenter)));
}

void Runner::frame(float seconds) {
    // What the ad networks' threads were handed before this frame (answers to
    // loads, shows, closes) is in the main-thread queue when the frame drains
    // it, however busy the machine is: a run repeats frame for frame.
    platform::ads::AdNetworks::global().waitIdle();
    platform::PreferencesBatch batch(platform::Services::prefs());
    m_world->frame(seconds);
}

bool Runner::quitRequested() const { return platform::Services::device().quitRequested(); }
