#pragma once
// The platform services of the process, installed once at start-up.
//
// `Services` is the one place where engine, SDK and game code reach the log,
// the preferences, files, HTTP, device facts, clocks, random numbers, the
// native bridge, the events file and the vibration motor. The program
// installs its platform's services (makeServices); tests install doubles with
// ScopedServices, which restores the previous set.
// Main thread, except log() and events(), which are thread-safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Haptics.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/NativeBridge.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Result.h"

namespace platform {

struct ServiceSet {
    std::unique_ptr<Log> log;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Files> files;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Device> device;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<Random> random;
    std::unique_ptr<NativeBridge> native;
    std::unique_ptr<EventRecorder> events;
    std::unique_ptr<Haptics> haptics;
};

class Services {
public:
    static Log& log();
    static Preferences& prefs();
    static Files& files();
    static HttpClient& http();
    static Device& device();
    static Clock& clock();
    static Random& random();
    static NativeBridge& native();
    static EventRecorder& events();
    static Haptics& haptics();

    // Takes the set; missing members get harmless defaults (memory
    // preferences, system clock, a null events recorder, ...). Returns the
    // previous set.
    static std::unique_ptr<ServiceSet> install(std::unique_ptr<ServiceSet> set);
    static ServiceSet& current();
};

// What a run of the program asks of its platform's services.
struct ServiceOptions {
    std::string assetsDir;
    std::string dataDir;   // the data folder, made when needed (the desktop's log file, preferences, native calls)
    std::string language;  // the device's language in place of the system's; empty: the system's
    // Keep nothing: preferences in memory, and on the desktop no log file,
    // HTTP client or native calls file of its own.
    bool memoryPreferences = false;
    std::string logFileName = "dominoes.log";    // in dataDir (desktop)
    std::string storeFileName = "prefs.sqlite";  // the preferences, in dataDir (desktop)
    int64_t maxFileBytes = 0;                    // the cap of the log and native calls files; 0: none
    std::shared_ptr<LogSink> terminal;           // the log's first sink when set, so it hears every line
    // The desktop's data folder, once it exists and before any file in it
    // opens (a run that keeps nothing has none): a failure stops makeServices.
    std::function<Status(const std::string& dataDir)> claimDataFolder;
};

// What makeServices made, and what the caller keeps an eye on.
struct PlatformServices {
    std::unique_ptr<ServiceSet> set;
    std::shared_ptr<FileLogSink> logFile;  // the desktop's log file, when it opened
    bool logMissing = false;               // the desktop's log file could not be opened (one warning said so)
    std::string storePath;                 // the desktop's preferences file
};

// The program's log, files, preferences, device, HTTP client, native bridge
// and vibration motor on this platform: the desktop's
// (platform/DesktopServices.cpp) or the browser's (platform/web/WebServices.cpp).
// The caller adds the clock, random numbers and events file;
// Services::install fills in what is still missing. Fails with
// claimDataFolder's failure.
Result<PlatformServices> makeServices(const ServiceOptions& options);

// What both platforms' sets start from: the log (with the terminal's sink)
// and the files of the assets and data folders (dataDir: options.dataDir or
// the default).
std::unique_ptr<ServiceSet> baseServices(const ServiceOptions& options, const std::string& dataDir);

// The platform's defaults for what a set lacks of the HTTP client and device
// (Services::install's harmless defaults).
void fillPlatformDefaults(ServiceSet& set);

class ScopedServices {
public:
    explicit ScopedServices(std::unique_ptr<ServiceSet> set) : m_previous(Services::install(std::move(set))) {}
    ~ScopedServices() { Services::install(std::move(m_previous)); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    std::unique_ptr<ServiceSet> m_previous;
};

}  // namespace platform
