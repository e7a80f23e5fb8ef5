// The one registry of process-wide state: what the game and the SDK keep in
// static fields goes back to a fresh process's values, the ad manager first.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "game/GameUI.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"
#include "sdk/VEMURemoteRequest.h"
#include "sdk/VEMUReport.h"
#include "sdk/advertisement/AdvertNetworks.h"
#include "sdk/advertisement/AdvertTimers.h"
#include "sdk/advertisement/topon/TopOnEventRouter.h"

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

// The ad mediation's process-wide parts: work still queued for the main
// thread, the simulated networks and their settings, the ad timers and the
// TopOn routers with their registrations.
TEST(ProcessState, ResetsTheQueueTheNetworksTheTimersAndTheRouters) {
    auto set = std::make_unique<platform::ServiceSet>();
    set->clock = std::make_unique<platform::ManualClock>(platform::ticksFromLocal(2026, 1, 1, 12, 0, 0));
    set->native = std::make_unique<platform::RecordingNativeBridge>();
    platform::ScopedServices services(std::move(set));
    platform::ProcessState::resetAll();
    bool queuedRan = false;
    engine::MainThreadQueue::global().post([&] { queuedRan = true; });
    auto settings = AdvertNetworks::hub().settings();
    settings.of("Admob").fillRate = 0.125;
    AdvertNetworks::hub().configure(settings);
    AdvertNetworks::hub().setStepMode(true);
    bool timerFired = false;
    AdvertTimers::after(60, [&] { timerFired = true; });
    auto life = std::make_shared<int>(0);
    TopOnEventRouter::addBanner(std::string("unit"), nullptr, life);
    const auto router = AdvertNetworks::hub().topOn().banner().listener();
    ASSERT_NE(router, nullptr);

    platform::ProcessState::resetAll();

    EXPECT_TRUE(queuedRan) << "what was posted is drained";
    EXPECT_NE(AdvertNetworks::hub().settings().of("Admob").fillRate, 0.125);
    EXPECT_FALSE(AdvertNetworks::hub().settings().of("Admob").stepMode);
    EXPECT_EQ(AdvertNetworks::hub().topOn().banner().listener(), nullptr);
    EXPECT_EQ(AdvertTimers::pending(), 0u);
    EXPECT_FALSE(timerFired);
    TopOnEventRouter::addBanner(std::string("unit"), nullptr, life);
    EXPECT_NE(AdvertNetworks::hub().topOn().banner().listener(), router) << "a fresh router, without the old units";
}

// Owners end first, then their queued work runs, then the networks are
// replaced, and plain values come last, so nothing that runs before them
// dirties them again.
TEST(ProcessState, StagesRunOwnersQueueNetworksState) {
    const std::vector<std::string> names = platform::ProcessState::names();
    auto at = [&](const char* name) {
        auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << name;
        return it - names.begin();
    };
    EXPECT_LT(at("AdvertManager"), at("MainThreadQueue"));
    EXPECT_LT(at("MainThreadQueue"), at("AdvertNetworks"));
    for (const char* network : {"AdvertNetworks", "AdvertTimers", "TopOnEventRouter"})
        EXPECT_LT(at(network), at("VEMUManager")) << network;
}

}  // namespace
