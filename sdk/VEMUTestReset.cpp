#include "sdk/VEMUTestReset.h"

#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/VEMUReport.h"
#include "sdk/advertisement/AdvertManager.h"

void VEMUTestReset::resetAll() {
    VEMUManager::resetForTests();
    VEMUManager::resetLevelStateForTests();
    VEMUReport::resetForTests();
    VEMULocalization::resetForTests();
    VEMURemoteRequest::resetForTests();
    // The ad manager singleton and its placements go too; the networks'
    // settings are each suite's own choice (AdvertNetworks::resetForTests).
    AdvertManager::destroyInstance();
    AdvertManager::setSafetyTimes(AdvertManager::kDefaultCloseWatchdogSeconds,
                                  AdvertManager::kDefaultRequestSilenceSeconds);
}
