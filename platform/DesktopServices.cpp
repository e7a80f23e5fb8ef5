// The desktop's services: SQLite preferences, libcurl HTTP, the log file and
// the native calls file in the data folder.
#include <filesystem>
#include <system_error>

#include "platform/Services.h"

namespace platform {

std::unique_ptr<ServiceSet> makeServices(const ServiceOptions& options) {
    const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    auto set = std::make_unique<ServiceSet>();
    set->log = std::make_unique<Log>();
    if (options.terminal) set->log->addSink(options.terminal);
    set->files = std::make_unique<DesktopFiles>(options.assetsDir, dataDir);
    set->device = std::make_unique<DesktopDevice>(options.language);
    if (options.memoryPreferences) {
        set->prefs = std::make_unique<MemoryPreferences>();
        return set;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const std::string logPath = dataDir + "/" + options.logFileName;
    auto logFile = std::make_shared<FileLogSink>(logPath, options.maxFileBytes);
    if (logFile->isOpen())
        set->log->addSink(logFile);
    else
        set->log->warning("log: cannot write " + logPath + "; this run's log goes only to the terminal");
    set->prefs = openSqlitePreferences(dataDir + "/prefs.sqlite", *set->log);
    set->http = makeCurlHttpClient();
    set->native = makeDesktopNativeBridge(dataDir + "/native_calls.jsonl", options.maxFileBytes);
    return set;
}

void fillPlatformDefaults(ServiceSet& set) {
    if (!set.http) set.http = makeCurlHttpClient();
    if (!set.device) set.device = std::make_unique<DesktopDevice>();
}

}  // namespace platform
