// The desktop's services: SQLite preferences, libcurl HTTP, the log file and
// the native calls file in the data folder.
#include <filesystem>
#include <system_error>

#include "platform/Haptics.h"
#include "platform/Services.h"

namespace platform {

// Assembles the desktop's service set on top of baseServices() and returns it with the store path
// and the state of the log. With memoryPreferences it returns before a folder, log file, store,
// HTTP client or native bridge is made here. Otherwise the folder is claimed before the log and
// store in it are opened, and a refused claim ends the call with its error. A log file that cannot
// be opened is only flagged in logMissing.
Result<PlatformServices> makeServices(const ServiceOptions& options) {
    const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    PlatformServices made;
    std::unique_ptr<ServiceSet> set = baseServices(options, dataDir);
    set->device = std::make_unique<DesktopDevice>(options.language);
    // A window puts the desktop's haptic device in its place while it is open.
    set->haptics = std::make_unique<HeadlessHaptics>();
    if (options.memoryPreferences) {
        set->prefs = std::make_unique<MemoryPreferences>();
        made.set = std::move(set);
        return made;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (options.claimDataFolder) {
        if (Status claimed = options.claimDataFolder(dataDir); !claimed) return fail(claimed.error());
    }
    const std::string logPath = dataDir + "/" + options.logFileName;
    auto logFile = std::make_shared<FileLogSink>(logPath, options.maxFileBytes);
    if (logFile->isOpen()) {
        set->log->addSink(logFile);
        made.logFile = logFile;
    } else {
        made.logMissing = true;
        set->log->warning("log: cannot write " + logPath + "; this run's log goes only to the terminal");
    }
    made.storePath = dataDir + "/" + options.storeFileName;
    // The file sink is attached by now, so what is logged while the store opens can reach the log
    // file.
    set->prefs = openSqlitePreferences(made.storePath, *set->log);
    set->http = makeCurlHttpClient();
    set->native = makeDesktopNativeBridge(dataDir + "/native_calls.jsonl", options.maxFileBytes);
    made.set = std::move(set);
    return made;
}

// Fills only empty slots, so a client or device already in the set is kept.
void fillPlatformDefaults(ServiceSet& set) {
    if (!set.http) set.http = makeCurlHttpClient();
    if (!set.device) set.device = std::make_unique<DesktopDevice>();
}

}  // namespace platform
