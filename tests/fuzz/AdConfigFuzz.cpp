// The ad configuration pass: the input as the cached "adconfig" (what a
// download leaves), taken by the ad manager's first and a second pass.
#include "platform/ProcessState.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Services services(std::make_unique<fuzz::MemoryFiles>());
    platform::Services::prefs().setString("adconfig", fuzz::text(data, size));
    AdvertManager::getInstance(std::string("app"), std::string("desc"), false);
    AdvertManager* manager = AdvertManager::getInstance(std::nullopt, std::nullopt, false);
    if (manager) (void)manager->MinValidLaunchtime();
    platform::ProcessState::resetAll();
    return 0;
}
