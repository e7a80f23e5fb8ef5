// The global configuration at start-up: the cached copy ("gbconfig") and the
// shipped gbcfg.json, chosen between and read by VEMUManager::init(). Input:
// cached copy, NUL, shipped file (without a NUL: no cached copy).
#include "sdk/VEMUManager.h"
#include "platform/ProcessState.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto [cached, shipped] = fuzz::split(fuzz::text(data, size));
    auto files = std::make_unique<fuzz::MemoryFiles>();
    files->streaming["gbcfg.json"] = shipped;
    fuzz::Services services(std::move(files));
    if (cached) platform::Services::prefs().setString("gbconfig", *cached);
    VEMUManager::init();
    for (const char* key : {"appname", "appdesc", "channel", "debug", "advertparam", "about"})
        (void)VEMUManager::getGBConfigString(key);
    platform::ProcessState::resetAll();
    return 0;
}
