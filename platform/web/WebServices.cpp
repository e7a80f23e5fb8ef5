// The browser's services: the page's storage, fetch, the page's native hook
// and navigator.vibrate (platform/web/Web.h). The data folder is the
// package's in-memory file system's: nothing there to claim or lock.
#include "platform/Services.h"
#include "platform/web/Web.h"

namespace platform {

Result<PlatformServices> makeServices(const ServiceOptions& options) {
    PlatformServices made;
    std::unique_ptr<ServiceSet> set =
        baseServices(options, options.dataDir.empty() ? defaultDataDir() : options.dataDir);
    if (options.memoryPreferences)
        set->prefs = std::make_unique<MemoryPreferences>();
    else
        set->prefs = openWebPreferences(*set->log);
    set->device = std::make_unique<WebDevice>(options.language);
    set->http = makeFetchHttpClient();
    set->native = makeWebNativeBridge();
    set->haptics = makeWebHaptics();
    made.set = std::move(set);
    return made;
}

void fillPlatformDefaults(ServiceSet& set) {
    if (!set.http) set.http = makeFetchHttpClient();
    if (!set.device) set.device = std::make_unique<WebDevice>();
}

}  // namespace platform
