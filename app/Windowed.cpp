// The window mode of `dominoes`: the same Runner as the headless modes,
// drawn, heard and fed with input by the frontend (frontend/Window.h), which
// lives in the window module and is opened only here (app/WindowLoader.h).
#include <iostream>
#include <optional>

#include "app/App.h"
#include "app/Runner.h"
#include "app/ScriptRunner.h"
#include "app/WindowLoader.h"

namespace {

class RunnerDriver : public frontend::FrameDriver {
public:
    RunnerDriver(Runner& runner, Script* script) : m_runner(runner), m_script(script) {}

    engine::World& world() override { return m_runner.world(); }
    bool frame(float seconds) override {
        if (m_runner.quitRequested()) return false;
        if (m_script && !m_script->beforeFrame(world())) return false;
        m_runner.frame(seconds);
        return !m_runner.quitRequested();
    }
    bool acceptsUserInput() const override { return m_script == nullptr; }

private:
    Runner& m_runner;
    Script* m_script;
};

}  // namespace

int runWindowed(const AppOptions& options) {
    if (options.autoplay > 0) {
        std::cerr << "dominoes: --autoplay runs without a window\n";
        AppOptions headless = options;
        headless.headless = true;
        return runHeadless(headless);
    }

    std::optional<Script> script;
    if (!loadScriptFile(options.scriptFile, options.frames, script)) return 2;
    // Scripted runs and screenshots take the headless run's fixed frames and
    // virtual clock, so they repeat exactly and end as they would headless.
    const bool repeatable = script.has_value() || !options.screenshotFile.empty();

    const platform::Result<frontend::WindowModuleEntry> runInWindow = openWindowModule();
    if (!runInWindow) {
        std::cerr << "dominoes: " << runInWindow.error() << "\n"
                  << "dominoes: run with --headless, or install the window libraries (scripts/deps)\n";
        return 1;
    }

    const RunnerSettings settings = runnerSettingsFor(options, repeatable);
    Runner runner(settings);
    if (const int status = startRun(runner, options)) return status;

    frontend::WindowOptions window;
    window.assetsDir = settings.assetsDir;
    window.width = options.windowWidth;
    window.height = options.windowHeight;
    window.frames = options.frames;
    window.screenshotPath = options.screenshotFile;
    window.frameStatsPath = options.frameStatsFile;
    if (repeatable) window.fixedFrameSeconds = Runner::kHeadlessFrameSeconds;
    // The player closes the ads of an interactive run; scripted runs keep the
    // headless presenter (ads close by themselves, as without a window) and
    // the window only draws what it shows.
    if (script) {
        window.ads = frontend::WindowOptions::AdDisplay::Mirror;
    } else {
        window.ads = frontend::WindowOptions::AdDisplay::Present;
        window.presentAds = [&runner](std::shared_ptr<platform::ads::AdPresenter> overlay) {
            runner.presentAds(std::move(overlay));
        };
    }
    RunnerDriver driver(runner, script ? &*script : nullptr);
    const int status = (*runInWindow)(frontend::kWindowModuleAbi, driver, window);
    if (status == frontend::kWindowModuleAbiMismatch)
        std::cerr << "dominoes: the window module was built from other sources; rebuild it\n";
    return endRun(runner, status);
}
