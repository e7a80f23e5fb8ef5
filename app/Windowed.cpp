// The window mode of `dominoes`: the same Runner as the headless modes,
// drawn, heard and fed with input by the frontend (frontend/Window.h).
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/RemoteConfigOption.h"
#include "app/Runner.h"
#include "app/ScriptRunner.h"
#include "frontend/Window.h"

namespace {

// A --script played one frame at a time, so that the window draws every
// frame: the commands and rules of runScript (app/ScriptRunner.h), with the
// same hit test for presses (buttonAt).
class ScriptSteps {
public:
    // False (with `error`, "line N: ...") when a line is not a command.
    bool parse(const std::string& text, std::string& error) {
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const auto first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#') continue;
            auto command = nlohmann::json::parse(line, nullptr, false);
            std::string why;
            if (command.is_discarded() || !command.is_object()) {
                why = "not a JSON object";
            } else if (command.contains("wait")) {
                if (!command["wait"].is_number_integer() || command["wait"].get<long>() < 0)
                    why = "\"wait\" needs a number of frames";
            } else if (command.contains("click")) {
                if (!command["click"].is_string()) why = "\"click\" needs a button name";
            } else if (command.contains("key")) {
                if (command["key"] != "back") why = "the only key is \"back\"";
            } else if (command.contains("pointer")) {
                const auto& kind = command["pointer"];
                if (!command.contains("x") || !command.contains("y") || !command["x"].is_number() ||
                    !command["y"].is_number())
                    why = "\"pointer\" needs numbers \"x\" and \"y\"";
                else if (kind != "down" && kind != "move" && kind != "up")
                    why = "\"pointer\" is \"down\", \"move\" or \"up\"";
            } else {
                why = "unknown command";
            }
            if (!why.empty()) {
                error = "line " + std::to_string(number) + ": " + why;
                return false;
            }
            m_commands.push_back(std::move(command));
        }
        return true;
    }

    // Feeds the input of the coming frame; false when the script is over.
    bool beforeFrame(engine::World& world) {
        while (m_waiting == 0) {
            if (m_next >= m_commands.size()) return false;
            const nlohmann::json& command = m_commands[m_next++];
            if (command.contains("wait")) {
                m_waiting = command["wait"].get<long>();
                continue;
            }
            apply(command, world);
            m_waiting = 1;  // every other command takes one frame of its own
        }
        --m_waiting;
        return true;
    }

private:
    void apply(const nlohmann::json& command, engine::World& world) {
        engine::Input& input = world.input();
        if (command.contains("click")) {
            input.queueClick(command["click"].get<std::string>());
        } else if (command.contains("key")) {
            input.pressBackKey();
        } else {
            const engine::Vec2 v{command["x"].get<float>(), command["y"].get<float>()};
            const engine::Vec2 pixels{v.x * static_cast<float>(world.screen().width),
                                      v.y * static_cast<float>(world.screen().height)};
            const auto& kind = command["pointer"];
            if (kind == "down") {
                engine::GameObject* button = input.rawPressed() ? nullptr : buttonAt(world, v);
                m_pressedButton = button ? button->name() : std::string();
                input.setPointer(true, pixels, button != nullptr);
            } else if (kind == "move") {
                input.setPointer(input.rawPressed(), pixels);
            } else {
                engine::GameObject* over = buttonAt(world, v);
                if (!m_pressedButton.empty() && over && over->name() == m_pressedButton)
                    input.queueClick(m_pressedButton);
                m_pressedButton.clear();
                input.setPointer(false, pixels);
            }
        }
    }

    std::vector<nlohmann::json> m_commands;
    size_t m_next = 0;
    long m_waiting = 0;
    std::string m_pressedButton;
};

class RunnerDriver : public frontend::FrameDriver {
public:
    RunnerDriver(Runner& runner, ScriptSteps* script) : m_runner(runner), m_script(script) {}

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
    ScriptSteps* m_script;
};

}  // namespace

int runWindowed(const AppOptions& options) {
    if (options.autoplay > 0) {
        std::cerr << "dominoes: --autoplay runs without a window\n";
        AppOptions headless = options;
        headless.headless = true;
        return runHeadless(headless);
    }

    std::optional<ScriptSteps> script;
    if (!options.scriptFile.empty()) {
        std::ifstream in(options.scriptFile, std::ios::binary);
        if (!in) {
            std::cerr << "dominoes: cannot read the script " << options.scriptFile << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        script.emplace();
        if (!script->parse(text.str(), error)) {
            std::cerr << "dominoes: " << options.scriptFile << ": " << error << "\n";
            return 2;
        }
    }
    // Scripted runs and screenshots take the headless run's fixed frames and
    // virtual clock, so they repeat exactly and end as they would headless.
    const bool repeatable = script.has_value() || !options.screenshotFile.empty();

    RunnerSettings settings;
    settings.assetsDir = assetsDirFor(options);
    settings.dataDir = options.dataDir;
    settings.language = options.language;
    settings.eventsOut = options.eventsOut;
    settings.virtualTime = repeatable;
    Runner runner(settings);
    std::string error;
    if (!runner.start(error)) {
        std::cerr << "dominoes: " << error << "\n";
        return 1;
    }

    RemoteConfigOption::start(runner.world(), options.remoteConfig);

    frontend::WindowOptions window;
    window.assetsDir = settings.assetsDir;
    window.frames = options.frames;
    window.screenshotPath = options.screenshotFile;
    if (repeatable) window.fixedFrameSeconds = Runner::kHeadlessFrameSeconds;
    RunnerDriver driver(runner, script ? &*script : nullptr);
    return frontend::runWindowed(driver, window);
}
