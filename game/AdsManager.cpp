#include "game/AdsManager.h"

#include "engine/World.h"
#include "platform/ProcessState.h"
#include "sdk/VEMUManager.h"

engine::Ref<AdsManager> AdsManager::instance;

namespace {
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("AdsManager", platform::ProcessState::kState, [] { AdsManager::instance = nullptr; });
}  // namespace

void AdsManager::awake() {
    if (instance) {
        // The engine keeps this component's memory alive until its awake
        // returns, so finishing here after the object is gone is safe.
        world().destroyImmediate(gameObject());
    } else {
        instance = engine::Ref<AdsManager>(this);
        world().dontDestroyOnLoad(gameObject());
    }
    VEMUManager::init();
}
