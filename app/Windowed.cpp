// The window mode of `dominoes`: the same Runner as the headless modes,
// drawn, heard and fed with input by the frontend (frontend/Window.h).
#include <iostream>
#include <optional>

#include "app/App.h"
#include "app/Runner.h"
#include "app/ScriptRunner.h"
#include "frontend/Window.h"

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
    if (!options.scriptFile.empty()) {
        std::string error;
        const std::optional<std::string> text = readScriptFile(options.scriptFile, error);
        if (!text) {
            std::cerr << "dominoes: " << error << "\n";
            return 2;
        }
        script.emplace();
        if (!script->parse(*text, error)) {
            std::cerr << "dominoes: " << options.scriptFile << ": " << error << "\n";
            return 2;
        }
    }
    // Scripted runs and screenshots take the headless run's fixed frames and
    // virtual clock, so they repeat exactly and end as they would headless.
    const bool repeatable = script.has_value() || !options.screenshotFile.empty();

    const RunnerSettings settings = runnerSettingsFor(options, repeatable);
    Runner runner(settings);
    if (const int status = startRun(runner, options)) return status;

    frontend::WindowOptions window;
    window.assetsDir = settings.assetsDir;
    window.frames = options.frames;
    window.screenshotPath = options.screenshotFile;
    if (repeatable) window.fixedFrameSeconds = Runner::kHeadlessFrameSeconds;
    RunnerDriver driver(runner, script ? &*script : nullptr);
    return frontend::runWindowed(driver, window);
}
