#include "game/StartScene.h"

#include <string>

#include "engine/World.h"
#include "game/GameLog.h"
#include "game/GameSettings.h"
#include "game/GameUI.h"
#include "platform/Services.h"

int StartScene::levelToOpen() {
    const int64_t stored = platform::Services::prefs().getInt("level", 1);
    if (stored < 1 || stored > GameUI::maxLevel) {
        gamelog::warning("StartScene: stored level " + std::to_string(stored) + " is outside 1.." +
                         std::to_string(GameUI::maxLevel) + "; opening level 1");
        return 1;
    }
    return static_cast<int>(stored);
}

void StartScene::start() {
    // The player's sound setting holds from the first frame on.
    GameSettings::apply(world());
    // Part of the start scene: the SDK bootstrap object lives beside this one
    // and starts before the first level scene reports to it.
    world().loadScene(levelToOpen());
}
