/*
 * Keeps the process's current set of services and fills in whatever its installer left null.
 * install() completes a set, swaps it into the slot and returns the former one. The accessors go
 * through current(), which installs an all-default set when the slot is empty, so their references
 * hold only while that set is alive.
 */
#include "platform/Services.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

std::unique_ptr<ServiceSet>& slot() {
    static std::unique_ptr<ServiceSet> current;
    return current;
}

// A per-process folder under the temporary directory, made only when used,
// so a test that installs no files never touches the user's data folder.
std::string scratchDataDir() {
    // If the lookup fails the path comes back empty, and the result is relative to the working
    // directory, such as "dominoes-4242" for process 4242.
    std::error_code ec;
    return (std::filesystem::temp_directory_path(ec) / ("dominoes-" + std::to_string(::getpid()))).string();
}

void fillDefaults(ServiceSet& set) {
    if (!set.log) set.log = std::make_unique<Log>();
    if (!set.prefs) set.prefs = std::make_unique<MemoryPreferences>();
    std::string dataDir;
    if (!set.files) {
        dataDir = scratchDataDir();
        set.files = std::make_unique<DesktopFiles>("assets", dataDir);
    }
    fillPlatformDefaults(set);
    if (!set.clock) set.clock = std::make_unique<SystemClock>();
    if (!set.random) set.random = std::make_unique<StdRandom>();
    if (!set.native) {
        // An empty dataDir means the caller supplied the files service, so its own data path is
        // used; files must therefore be settled before native.
        if (dataDir.empty()) dataDir = set.files->persistentDataPath();
        set.native = makeDesktopNativeBridge(dataDir + "/native_calls.jsonl");
    }
    if (!set.events) set.events = std::make_unique<NullEventRecorder>();
    if (!set.haptics) set.haptics = std::make_unique<NoHaptics>();
}

}  // namespace

// Sets only the log and the files; the other members are left for install() to fill.
std::unique_ptr<ServiceSet> baseServices(const ServiceOptions& options, const std::string& dataDir) {
    auto set = std::make_unique<ServiceSet>();
    set->log = std::make_unique<Log>();
    if (options.terminal) set->log->addSink(options.terminal);
    set->files = std::make_unique<DesktopFiles>(options.assetsDir, dataDir);
    return set;
}

std::unique_ptr<ServiceSet> Services::install(std::unique_ptr<ServiceSet> set) {
    if (!set) set = std::make_unique<ServiceSet>();
    fillDefaults(*set);
    // After the swap `set` holds the former services, null on the first install, and the caller
    // owns them: dropping the result destroys them.
    std::swap(slot(), set);
    return set;
}

ServiceSet& Services::current() {
    if (!slot()) install(nullptr);
    return *slot();
}

Log& Services::log() { return *current().log; }
Preferences& Services::prefs() { return *current().prefs; }
Files& Services::files() { return *current().files; }
HttpClient& Services::http() { return *current().http; }
Device& Services::device() { return *current().device; }
Clock& Services::clock() { return *current().clock; }
Random& Services::random() { return *current().random; }
NativeBridge& Services::native() { return *current().native; }
EventRecorder& Services::events() { return *current().events; }
Haptics& Services::haptics() { return *current().haptics; }

}  // namespace platform
