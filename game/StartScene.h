#pragma once
// The bootstrap behaviour of the start scene (build index 0): before its first
// frame it asks for the level the player stopped at, the "level" preference
// (a build index), or level 1 when the key is absent. The load itself happens
// at the end of that frame. A stored value outside 1..GameUI::maxLevel
// (corrupt, or written by another build) opens level 1 and writes one warning.
#include "engine/GameObject.h"

class StartScene : public engine::Behaviour {
public:
    void start() override;

    // The build index that start() opens for the current preferences.
    static int levelToOpen();
};
