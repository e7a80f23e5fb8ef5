#include "sdk/VEMUTestReset.h"

#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/VEMUReport.h"

void VEMUTestReset::resetAll() {
    VEMUManager::resetForTests();
    VEMUReport::resetForTests();
    VEMULocalization::resetForTests();
    VEMURemoteRequest::resetForTests();
}
