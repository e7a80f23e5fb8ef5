#pragma once
// The command line of `dominoes`.
#include <string>

struct AppOptions {
    bool help = false;
    bool headless = false;
    long frames = -1;            // -1: no limit (plain headless runs default to kDefaultHeadlessFrames)
    std::string dataDir;         // empty: the default data folder
    std::string assetsDir;       // empty: the build's assets folder
    std::string language;        // "en", "zh" or empty (from the locale)
    std::string eventsOut;       // empty: no events file
    int autoplay = 0;            // levels to play, 0: off
    int autoplayMiss = 0;        // --autoplay-miss: the level whose first try misses, 0: none
    std::string scriptFile;      // empty: no script
    std::string remoteConfig;    // --remote-config URL; empty: no refresh
    std::string screenshotFile;  // window: PNG of the picture after --frames frames (or at the run's end)

    static constexpr long kDefaultHeadlessFrames = 600;
};

// False (with `error`) on an unknown option or a bad value.
bool parseOptions(int argc, const char* const* argv, AppOptions& options, std::string& error);
std::string usageText();
