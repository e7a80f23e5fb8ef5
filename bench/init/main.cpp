// Runs VEMUManager::init() once over the shipped configurations: both
// documents parsed, the listed networks started, every placement built.
//
// Usage: bench_init [assets folder]
// The data folder is a fresh temporary one and the preferences live in
// memory, so every run is a first start with nothing cached. Log lines are
// dropped (no sink) so that the count measures the start-up, not a terminal.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/Services.h"
#include "sdk/VEMUManager.h"
#include "sdk/advertisement/AdvertManager.h"

int main(int argc, char** argv) {
    const std::string assets = argc > 1 ? argv[1] : DOM_DEFAULT_ASSETS;
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("bench-init-" + std::to_string(::getpid()));

    auto set = std::make_unique<platform::ServiceSet>();
    set->log = std::make_unique<platform::Log>();
    set->prefs = std::make_unique<platform::MemoryPreferences>();
    set->files = std::make_unique<platform::DesktopFiles>(assets, data.string());
    set->clock = std::make_unique<platform::ManualClock>(platform::ticksFromLocal(2026, 1, 1, 12, 0, 0));
    set->native = std::make_unique<platform::RecordingNativeBridge>();
    int placements = 0;
    bool initialised = false;
    {
        platform::ScopedServices services(std::move(set));
        initialised = VEMUManager::init();
        if (VEMUManager::m_adManager) placements = static_cast<int>(VEMUManager::m_adManager->placementList().size());
        AdvertManager::destroyInstance();
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);

    std::printf("init %s, %d placements\n", initialised ? "done" : "refused", placements);
    return initialised && placements > 0 ? 0 : 1;
}
