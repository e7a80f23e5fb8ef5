/*
 * Runs the game without a window and holds the steps around a run: settings from the options, the
 * start and the closing status. runHeadless loads the script before it makes the Runner, then
 * follows one of three courses: autoplay, the script or a plain count of frames. All three finish
 * through endRun, so lost writes or failed output show in the exit status.
 */
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/App.h"
#include "app/Autoplayer.h"
#include "app/RemoteConfigOption.h"
#include "app/Runner.h"
#include "app/ScriptRunner.h"

#ifndef DOM_DEFAULT_ASSETS
// Used when the build defines no folder; being relative, it depends on the working directory.
#define DOM_DEFAULT_ASSETS "assets"
#endif

std::string assetsDirFor(const AppOptions& options) {
    if (!options.assetsDir.empty()) return options.assetsDir;
    // An installed (or moved) copy: the assets beside the program's own
    // prefix; a build tree's program uses the source tree's.
    std::error_code ec;
    // For /opt/x/bin/game the two parent_path steps give /opt/x, and so
    // /opt/x/share/dominoes/assets.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = self.parent_path().parent_path() / "share" / "dominoes" / "assets";
        // Looks for a file the assets must hold, so an unrelated or empty folder falls through to
        // the built-in default.
        if (std::filesystem::is_regular_file(installed / "scenes" / "build.json", ec)) return installed.string();
    }
    return DOM_DEFAULT_ASSETS;
}

RunnerSettings runnerSettingsFor(const AppOptions& options, bool virtualTime) {
    RunnerSettings settings;
    settings.assetsDir = assetsDirFor(options);
    settings.dataDir = options.dataDir;
    settings.language = options.language;
    settings.eventsOut = options.eventsOut;
    settings.screenshotFile = options.screenshotFile;
    settings.waitForDataSeconds = options.waitForDataSeconds;
    settings.verbose = options.verbose;
    settings.virtualTime = virtualTime;
    settings.screenWidth = options.windowWidth;
    settings.screenHeight = options.windowHeight;
    return settings;
}

int startRun(Runner& runner, const AppOptions& options) {
    if (const platform::Status started = runner.start(); !started) {
        std::cerr << "dominoes: " << started.error() << "\n";
        return runner.startFailure() == Runner::StartFailure::Assets ? 1 : 2;
    }
    // Comes after the start because it needs the runner's world.
    RemoteConfigOption::start(runner.world(), options.remoteConfig);
    return 0;
}

int endRun(const Runner& runner, int status) {
    const std::string unstored = runner.unstoredSummary();
    if (!unstored.empty()) std::cerr << "dominoes: " << unstored << "\n";
    // Only a 0 is changed; a status that already tells of a failure is kept.
    if (status == 0 && (!unstored.empty() || runner.outputFailed())) return 1;
    return status;
}

int runHeadless(const AppOptions& options) {
    const RunnerSettings settings = runnerSettingsFor(options, true);

    std::optional<Script> script;
    if (!loadScriptFile(options.scriptFile, options.frames, script)) return 2;

    Runner runner(settings);
    // A failed start returns its own status without passing through endRun.
    if (const int status = startRun(runner, options)) return status;

    if (options.autoplay > 0) {
        // Autoplay goes before a script when both are given. The frame count is its budget,
        // negative for no limit; a run that the budget cuts short without a lost level still
        // counts as 0.
        const AutoplaySummary summary = autoplay(runner, options.autoplay, options.frames, std::cout, options.autoplayMiss);
        return endRun(runner, summary.lost == 0 ? 0 : 1);
    }
    if (script) {
        runScript(runner, *script, options.frames);
        return endRun(runner, 0);
    }
    // A negative count means that none was given. An explicit 0 runs no frames here.
    const long frames = options.frames >= 0 ? options.frames : AppOptions::kDefaultHeadlessFrames;
    for (long i = 0; i < frames && !runner.quitRequested(); ++i) runner.frame();
    // A refresh asked for on the command line ends before the run does.
    while (RemoteConfigOption::running() && !runner.quitRequested()) runner.frame();
    return endRun(runner, 0);
}
