#pragma once
// The command line of `dominoes`.
#include <string>
#include <vector>

#include "platform/Result.h"

struct AppOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool verbose = false;        // every log line on the terminal
    long frames = -1;            // -1: no limit (plain headless runs default to kDefaultHeadlessFrames)
    std::string dataDir;         // empty: the default data folder
    int waitForDataSeconds = 0;  // --wait-for-data: how long to wait for another program's data folder
    std::string assetsDir;       // empty: the build's assets folder
    std::string language;        // "en", "zh" or empty (from the locale)
    std::string eventsOut;       // empty: no events file
    int autoplay = 0;            // levels to play, 0: off
    int autoplayMiss = 0;        // --autoplay-miss: the level whose first try misses, 0: none
    std::string scriptFile;      // empty: no script
    std::string remoteConfig;    // --remote-config URL; empty: no refresh
    std::string screenshotFile;  // window: PNG of the picture after --frames frames (or at the run's end)
    std::string frameStatsFile;  // window: one JSON line per frame (frontend/FrameStats.h); empty: none
    int windowWidth = 1280;      // --window WxH / --portrait: the window's size in screen points
    int windowHeight = 720;      // (headless: the screen the game is laid out for)

    static constexpr long kDefaultHeadlessFrames = 600;
    static constexpr int kPortraitWidth = 540, kPortraitHeight = 960;  // a phone held upright
};

// Fails (with one line) on an unknown option or a bad value. Every option
// with a value takes it as the next argument or after "=":
// "--frames 30" and "--frames=30" are the same.
platform::Status parseOptions(int argc, const char* const* argv, AppOptions& options);

// One row of --help; the table (app/Options.cpp) is the only description of
// the command line, and the README's option list is a copy of usageText().
struct OptionHelp {
    const char* name;   // "--frames"
    const char* value;  // "N", or "" for a flag
    const char* help;   // "\n" starts an indented continuation line
};
const std::vector<OptionHelp>& optionTable();
std::string usageText();        // --help: "usage: dominoes [options]" and the table
std::string versionText();      // --version: "dominoes 1.0.0"
