#pragma once
// The game without a window: installs the platform services, builds the
// world with physics and every component type, loads the build order and
// runs one frame at a time. The headless modes (plain, --autoplay, --script),
// the level tools and the whole-game tests drive it; a windowed loop calls
// the same frame() with the measured frame time and feeds input and clicks
// through world().input() before each call.
//
// Log: every line goes to <data>/dominoes.log (runs with a data folder); the
// terminal (stderr) shows warnings, errors and the game's own lines, or
// every line with `verbose`.
//
// Virtual time (headless): a platform::ManualClock is installed as the
// services' clock and as the world's virtual clock, so the wall and monotonic
// clocks advance by exactly each frame's duration.
//
// Shown ads: the Runner owns the networks' presenter. start() puts the
// headless one in place (full-screen ads close by themselves after the set
// time); a window hands its own with presentAds(). Either way every show,
// click, completion and close also reaches the events file
// (app/AdEventRecorder.h). The headless presenter lives for the process, as
// the networks do, so an ad still on screen when one Runner ends closes in
// the next; a window's presenter goes with the Runner that took it.
//
// Lifetime: one Runner at a time per process (the gameplay classes keep
// static instances). Services are restored when it is destroyed. Main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "app/DataFolder.h"
#include "app/GameEvents.h"
#include "engine/World.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/Result.h"
#include "platform/Services.h"
#include "platform/ads/AdPresenter.h"

struct RunnerSettings {
    std::string assetsDir;          // holds scenes/, streaming/, resources/, sounds/
    std::string dataDir;            // empty: the default data folder
    std::string language;           // "en", "zh" or empty (from the locale)
    std::string eventsOut;          // empty: no events file
    std::string screenshotFile;     // the window's picture; checked here, never the store or the log
    double waitForDataSeconds = 0;  // another program holds the data folder: wait this long for it
    bool virtualTime = true;        // false: the machine's clocks (windowed runs)
    bool logToStderr = true;        // log lines to stderr as "[channel] line": warnings, errors, the game's own
    bool verbose = false;           // true: every log line to stderr, the SDK's ordinary ones too
    bool memoryPreferences = false; // true: nothing is written to the data folder (no log file either)
    int screenWidth = 1280;
    int screenHeight = 720;
};

class Runner {
public:
    static constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;
    // The data folder's run files: the whole log, and the native calls
    // (native_calls.jsonl); each holds one run, at most this many bytes, the
    // previous run's beside it (dominoes.previous.log, native_calls.previous.jsonl).
    static constexpr const char* kLogFileName = "dominoes.log";
    static constexpr int64_t kDataFileMaxBytes = 4 * 1024 * 1024;

    explicit Runner(RunnerSettings settings);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Installs services, registries and physics, reads the build order and
    // loads `firstScene` at once. Fails (startFailure() says which) when an
    // output file is one of the data folder's own files,
    // another program holds the data folder (app/DataFolder.h), the events
    // file cannot be opened, or the build order or the scene cannot be read.
    // Nothing is written to the data folder before the first two checks.
    platform::Status start(int firstScene = 0);
    enum class StartFailure { None, BadOutput, DataInUse, EventsFile, Assets };
    StartFailure startFailure() const { return m_startFailure; }

    // One frame of `seconds` (headless: kHeadlessFrameSeconds). The frame's
    // preference writes share one transaction, committed (durable) before
    // this returns; writes outside a frame (start-up) commit one by one.
    void frame(float seconds = kHeadlessFrameSeconds);
    bool quitRequested() const;

    // Shows ads through `presenter` (a window's) from now until this Runner
    // ends, then through the headless presenter again.
    void presentAds(std::shared_ptr<platform::ads::AdPresenter> presenter);

    // What the run could not keep, for its end: the store's writes that did
    // not reach the disk (0 for memory stores), and whether the log or the
    // events file could not be written (each said once on stderr already).
    int64_t unstoredWrites() const;
    std::string unstoredSummary() const;  // "N writes could not be stored in DATA/prefs.sqlite", or empty
    bool outputFailed() const;

    engine::World& world() { return *m_world; }
    platform::ManualClock* virtualClock() const { return m_clock; }
    const RunnerSettings& settings() const { return m_settings; }

private:
    platform::Status checkOutputs(const std::string& dataDir) const;
    platform::Status lockDataFolder(const std::string& dataDir);
    std::string waitText() const;

    RunnerSettings m_settings;
    std::unique_ptr<datafolder::Lock> m_dataLock;
    std::shared_ptr<platform::FileLogSink> m_logFile;
    bool m_logMissing = false;
    platform::FileEventRecorder* m_eventsFile = nullptr;
    std::string m_storePath;
    std::string m_lockWarning;
    std::unique_ptr<platform::ScopedServices> m_services;
    std::unique_ptr<engine::World> m_world;
    GameEvents m_events;
    platform::ManualClock* m_clock = nullptr;
    // The headless presenter to put back when a window's presenter was taken.
    std::shared_ptr<platform::ads::AdPresenter> m_headlessAds;
    StartFailure m_startFailure = StartFailure::None;
};

// Every component type of the game (engine, physics, game) in the global
// registry; safe to call more than once.
void registerAllComponents();
