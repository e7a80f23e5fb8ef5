#include "app/Runner.h"

#include <cstdio>
#include <filesystem>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/GameComponents.h"
#include "game/GameUI.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/NativeBridge.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/Web.h"
#endif

namespace {

// Headless output: stdout belongs to the program's own results (the
// autoplayer's lines), so every log line goes to stderr.
class AllToStderrSink : public platform::LogSink {
public:
    void write(platform::LogChannel channel, const std::string& line) override {
        std::fprintf(stderr, "[%s] %s\n", platform::channelName(channel), line.c_str());
    }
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

Runner::Runner(RunnerSettings settings) : m_settings(std::move(settings)) {}

Runner::~Runner() {
    m_events.detach();
    m_world.reset();
    m_services.reset();
}

bool Runner::start(std::string& error, int firstScene) {
    registerAllComponents();
    // A Runner is one run of the app: the Play counter starts again.
    GameUI::levelValue = 0;

    const std::string dataDir = m_settings.dataDir.empty() ? platform::defaultDataDir() : m_settings.dataDir;
    auto set = std::make_unique<platform::ServiceSet>();
    set->log = std::make_unique<platform::Log>();
    if (m_settings.logToStderr) set->log->addSink(std::make_shared<AllToStderrSink>());
    set->files = std::make_unique<platform::DesktopFiles>(m_settings.assetsDir, dataDir);
#ifdef __EMSCRIPTEN__
    // The browser: the page's storage, fetch and the page's native hook.
    if (m_settings.memoryPreferences)
        set->prefs = std::make_unique<platform::MemoryPreferences>();
    else
        set->prefs = platform::openWebPreferences(*set->log);
    set->device = std::make_unique<platform::WebDevice>(m_settings.language);
    set->http = platform::makeFetchHttpClient();
    set->native = platform::makeWebNativeBridge();
#else
    if (m_settings.memoryPreferences) {
        set->prefs = std::make_unique<platform::MemoryPreferences>();
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        set->prefs = platform::openSqlitePreferences(dataDir + "/prefs.sqlite", *set->log);
    }
    set->device = std::make_unique<platform::DesktopDevice>(m_settings.language);
    if (!m_settings.memoryPreferences) {
        set->http = platform::makeCurlHttpClient();
        set->native = platform::makeDesktopNativeBridge(dataDir + "/native_calls.jsonl");
    }
#endif
    if (m_settings.virtualTime) {
        auto clock = std::make_unique<platform::ManualClock>(platform::SystemClock().localNowTicks());
        m_clock = clock.get();
        set->clock = std::move(clock);
    } else {
        set->clock = std::make_unique<platform::SystemClock>();
    }
    set->random = std::make_unique<platform::StdRandom>();
    if (!m_settings.eventsOut.empty())
        set->events = std::make_unique<platform::FileEventRecorder>(m_settings.eventsOut, *set->log);
    m_services = std::make_unique<platform::ScopedServices>(std::move(set));

    m_world = std::make_unique<engine::World>();
    m_world->screen() = {m_settings.screenWidth, m_settings.screenHeight};
    if (m_clock) m_world->setVirtualClock(m_clock);
    engine::Physics::install(*m_world);
    m_events.attach(*m_world);

    engine::BuildOrder order;
    if (!order.load(m_settings.assetsDir + "/scenes", error)) return false;
    m_world->setBuildOrder(std::move(order));
    if (!m_world->loadSceneNow(firstScene)) {
        error = "cannot load scene " + std::to_string(firstScene);
        return false;
    }
    return true;
}

void Runner::frame(float seconds) { m_world->frame(seconds); }

bool Runner::quitRequested() const { return platform::Services::device().quitRequested(); }
