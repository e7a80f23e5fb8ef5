#pragma once
// Runner settings for the game as shipped (the source tree's assets), quiet
// and with nothing written to disk.
#include <string>

#include "app/Runner.h"

inline RunnerSettings realGameSettings() {
    RunnerSettings settings;
    settings.assetsDir = std::string(DOM_SOURCE_DIR) + "/assets";
    settings.logToStderr = false;
    settings.memoryPreferences = true;
    return settings;
}
