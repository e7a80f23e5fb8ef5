#pragma once
// AdsManager: the bootstrap object that starts the SDK.
//
// The start scene holds one. The first AdsManager created becomes `instance`
// and its object is kept across scene loads for the rest of the process;
// every later copy (its scene loaded again) destroys its whole object at once,
// inside its own awake. Each of them, the copy included, then calls
// VEMUManager::init(), which does its work only the first time in a process.
// Main thread only.
#include "engine/GameObject.h"
#include "engine/Ref.h"

class AdsManager : public engine::Behaviour {
public:
    // The surviving bootstrap object (none before the first one is created).
    static engine::Ref<AdsManager> instance;

    void awake() override;
};
