/*
 * Brings one run of the game up, steps it and takes it down. start() claims the data folder,
 * builds the services, puts the clock, random source and events recorder into the set, installs
 * it, then builds the world and loads the first scene; later steps rely on the earlier ones.
 * frame() and the queries work through those services and that world. The set owns the clock and
 * the events recorder, and the Runner keeps plain pointers to them, which hold only while
 * m_services lives.
 */
#include "app/Runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/AdEventRecorder.h"
#include "app/DataFolder.h"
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
    // Without this return a second Runner would swap in a fresh presenter, and an ad left on
    // screen by the first would lose the one showing it.
    if (dynamic_cast<adevents::RecordingAdPresenter*>(&networks.presenter()) && networks.headlessPresenter()) return;
    auto headless = std::make_shared<platform::ads::HeadlessAdPresenter>(networks.settings().displaySeconds);
    headless->setClickEachShow(networks.settings().clickEachShow);
    networks.setPresenter(std::make_shared<adevents::RecordingAdPresenter>(std::move(headless)));
}

}  // namespace

Runner::Runner(RunnerSettings settings) : m_settings(std::move(settings)) {}

// The order matters: a window's presenter is replaced first, if one was taken, the event hooks
// leave while the world still exists, and the world ends before the services its objects may call.
// After a failed start() some of these pointers are null, and resetting them does nothing.
Runner::~Runner() {
    if (m_headlessAds) platform::ads::AdNetworks::global().setPresenter(std::move(m_headlessAds));
    m_events.detach();
    m_world.reset();
    m_services.reset();
    m_dataLock.reset();  // last: the store and the log are closed
}

platform::Status Runner::start(int firstScene) {
    registerAllComponents();
    // A Runner is one run of the app: the Play counter starts again.
    GameUI::levelValue = 0;

    platform::ServiceOptions serviceOptions;
    serviceOptions.assetsDir = m_settings.assetsDir;
    serviceOptions.dataDir = m_settings.dataDir;
    serviceOptions.language = m_settings.language;
    serviceOptions.memoryPreferences = m_settings.memoryPreferences;
    serviceOptions.logFileName = kLogFileName;
    serviceOptions.storeFileName = datafolder::kStoreFileName;
    serviceOptions.maxFileBytes = kDataFileMaxBytes;
    if (m_settings.logToStderr) serviceOptions.terminal = std::make_shared<TerminalLogSink>(m_settings.verbose);
    // The folder comes in as an argument because m_settings.dataDir may be empty for the default
    // one. Outputs are checked before the lock is taken, so a refused path claims nothing. The
    // reason is stored here, since only the error text is passed on below.
    serviceOptions.claimDataFolder = [this](const std::string& dataDir) -> platform::Status {
        if (platform::Status checked = checkOutputs(dataDir); !checked) {
            m_startFailure = StartFailure::BadOutput;
            return checked;
        }
        if (platform::Status locked = lockDataFolder(dataDir); !locked) {
            m_startFailure = StartFailure::DataInUse;
            return locked;
        }
        return {};
    };
    platform::Result<platform::PlatformServices> made = platform::makeServices(serviceOptions);
    if (!made) return platform::fail(made.error());
    std::unique_ptr<platform::ServiceSet> set = std::move(made->set);
    m_logFile = std::move(made->logFile);
    m_logMissing = made->logMissing;
    m_storePath = std::move(made->storePath);
    // The warning arose inside claimDataFolder, before this run had a log to write it to.
    if (!m_lockWarning.empty()) set->log->warning(m_lockWarning);
    if (m_settings.virtualTime) {
        // Starts at the machine's local time. The pointer is taken before the move, since the set
        // owns the clock from then on.
        auto clock = std::make_unique<platform::ManualClock>(platform::SystemClock().localNowTicks());
        m_clock = clock.get();
        set->clock = std::move(clock);
    } else {
        set->clock = std::make_unique<platform::SystemClock>();
    }
    set->random = std::make_unique<platform::StdRandom>();
    if (!m_settings.eventsOut.empty()) {
        // Cleared so that an older error is not blamed on this open, and copied before the message
        // is built, which could change it. With no cause the message ends after the file name.
        errno = 0;
        auto events = std::make_unique<platform::FileEventRecorder>(m_settings.eventsOut, *set->log);
        if (!events->isOpen()) {
            const int cause = errno;
            m_startFailure = StartFailure::EventsFile;
            return platform::fail("cannot open the events file " + m_settings.eventsOut +
                                  (cause ? std::string(": ") + std::strerror(cause) : std::string()));
        }
        m_eventsFile = events.get();
        set->events = std::move(events);
    }
    // From here platform::Services reaches this run's set; the failures above return earlier and
    // leave the previously installed services in place.
    m_services = std::make_unique<platform::ScopedServices>(std::move(set));

    presentAdsHeadless();

    m_world = std::make_unique<engine::World>();
    m_world->screen() = {m_settings.screenWidth, m_settings.screenHeight};
    if (m_clock) m_world->setVirtualClock(m_clock);
    engine::Physics::install(*m_world);
    // Attached before the first scene loads, so that this load can be observed too.
    m_events.attach(*m_world);

    engine::BuildOrder order;
    if (platform::Status loaded = order.load(m_settings.assetsDir + "/scenes"); !loaded) {
        m_startFailure = StartFailure::Assets;
        return loaded;
    }
    m_world->setBuildOrder(std::move(order));
    if (!m_world->loadSceneNow(firstScene)) {
        m_startFailure = StartFailure::Assets;
        return platform::fail("cannot load scene " + std::to_string(firstScene));
    }
    return {};
}

platform::Status Runner::checkOutputs(const std::string& dataDir) const {
    // Nothing is written yet: an output that is the store or the log would
    // destroy it on its first write.
    const std::pair<const char*, const std::string*> outputs[] = {{"--events-out", &m_settings.eventsOut},
                                                                  {"--screenshot", &m_settings.screenshotFile}};
    for (const auto& [option, path] : outputs) {
        if (path->empty()) continue;
        const std::string file = datafolder::protectedFileAt(*path, dataDir, kLogFileName);
        if (!file.empty())
            return platform::fail(std::string(option) + " " + *path + " is the data folder's own " + file +
                                  "; choose a file outside it");
    }
    // A log that is a link to the store (or a hard link of it).
    const std::string store = dataDir + "/" + datafolder::kStoreFileName;
    const std::string log = dataDir + "/" + kLogFileName;
    std::error_code ec;
    // On a first run there is no log yet and nothing to compare. Passing `ec` makes exists()
    // answer false on trouble instead of throwing.
    if (std::filesystem::exists(log, ec) && datafolder::sameFile(log, store))
        return platform::fail("the log " + log + " is the preferences store " + store + "; remove the link");
    return {};
}

// Runs while the services are still being made, so the waiting notice goes straight to stderr.
// Busy fails the start, Unavailable lets it go on with a warning kept for later, and otherwise
// m_dataLock holds the folder until the destructor.
platform::Status Runner::lockDataFolder(const std::string& dataDir) {
    std::string message;
    const auto outcome = datafolder::Lock::take(dataDir, m_settings.waitForDataSeconds, m_dataLock, message,
                                                [&](const std::string& busy) {
                                                    std::fprintf(stderr, "dominoes: %s; waiting up to %g s\n",
                                                                 busy.c_str(), m_settings.waitForDataSeconds);
                                                });
    // With a wait of 2.5 the message ends in " (waited 2.5 s)"; with 0 nothing is added.
    if (outcome == datafolder::Lock::Outcome::Busy)
        return platform::fail(message +
                              (m_settings.waitForDataSeconds > 0 ? " (waited " + waitText() + ")" : std::string()));
    // A folder where no lock file can be made keeps no store either (it is
    // read-only): the run goes on, and says so.
    if (outcome == datafolder::Lock::Outcome::Unavailable) m_lockWarning = "data folder: " + message;
    return {};
}

std::string Runner::waitText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", m_settings.waitForDataSeconds);
    return text;
}

void Runner::presentAds(std::shared_ptr<platform::ads::AdPresenter> presenter) {
    platform::ads::AdNetworks& networks = platform::ads::AdNetworks::global();
    // Saved only the first time: a second call would otherwise store the first window's presenter
    // as the one to put back. Call this after start(), which puts the headless one in place.
    if (!m_headlessAds) m_headlessAds = networks.sharedPresenter();
    networks.setPresenter(std::make_shared<adevents::RecordingAdPresenter>(std::move(presenter)));
}

void Runner::frame(float seconds) {
    // Declared before the world's frame runs, so its destructor comes after it and closes the
    // transaction around all the writes made in between.
    platform::PreferencesBatch batch(platform::Services::prefs());
    m_world->frame(seconds);
}

// Answers 0 while no services are installed, so the summary can also be asked for after a start()
// that failed early.
int64_t Runner::unstoredWrites() const { return m_services ? platform::Services::prefs().unstoredWrites() : 0; }

std::string Runner::unstoredSummary() const {
    const int64_t writes = unstoredWrites();
    if (writes == 0) return {};
    return std::to_string(writes) + (writes == 1 ? " write" : " writes") + " could not be stored in " + m_storePath;
}

bool Runner::outputFailed() const {
    // A null pointer means there is no such file and counts as no failure; m_logMissing is
    // reported separately by makeServices.
    return m_logMissing || (m_logFile && m_logFile->failed()) || (m_eventsFile && m_eventsFile->failed());
}

bool Runner::quitRequested() const { return platform::Services::device().quitRequested(); }
