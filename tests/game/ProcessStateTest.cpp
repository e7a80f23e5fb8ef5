// The one registry of process-wide state: what the game and the SDK keep in
// static fields goes back to a fresh process's values, the ad manager first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/GameUI.h"
#include "platform/ProcessState.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/VEMUReport.h"

namespace {

TEST(ProcessState, ResetsTheStaticsOfTheGameAndTheSdkTheAdManagerFirst) {
    GameUI::levelValue = 7;
    VEMUManager::isUnityMode = true;
    VEMUManager::javaClassName = "other.Class";
    VEMUReport::javaClassName = "other.Report";
    VEMULocalization::m_currentLanguageIndex = 5;
    VEMURemoteRequest::options().totalTimeoutMs = 1;

    platform::ProcessState::resetAll();

    EXPECT_EQ(GameUI::levelValue, 0);
    EXPECT_FALSE(VEMUManager::isUnityMode);
    EXPECT_EQ(VEMUManager::javaClassName, VEMUNative::CLASS_NAME);
    EXPECT_EQ(VEMUReport::javaClassName, VEMUNative::CLASS_NAME);
    EXPECT_EQ(VEMULocalization::m_currentLanguageIndex, VEMULocalization::STRING_ENGLISH);
    EXPECT_NE(VEMURemoteRequest::options().totalTimeoutMs, 1);

    const std::vector<std::string> names = platform::ProcessState::names();
    for (const char* name : {"AdsManager", "AudiSource", "Detector", "GameUI", "VEMULocalization", "VEMUManager",
                             "VEMURemoteRequest", "VEMUReport", "AdvertManager"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "AdvertManager") << "the ad manager holds state of the others: it goes first";
}

}  // namespace
