/*
 * Turns script text into a list of checked JSON commands and plays that list as input, frame by
 * frame. Script::parse refuses bad lines up front, so the playback side reads its fields without
 * checking them again. Script::beforeFrame moves a cursor and a wait counter through the list and
 * hands each command that is not a wait to Script::apply, which writes to the world's input just
 * before the frame that will see it. The cursor never goes back, so a Script plays once.
 */
#include "app/ScriptRunner.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/UI.h"
#include "platform/Files.h"
#include "platform/Json.h"

namespace {

// Script points are read on a grid of 1/4096 of the view: v * width is then
// exact for every window up to 4096 pixels across, and so is the division
// back to viewport units, so a script turns the ball by the very same angle
// in every window shape and headless (a plain v * width can come back one
// bit off, and the physics makes that a different frame).
constexpr float kScriptGrid = 4096.0f;

// Rounds to the grid first, then scales. For x = 0.3 the grid step is round(1228.8) = 1229, so x
// becomes 0.300048828125, and a screen 1000 pixels wide gets exactly 300.048828125.
engine::Vec2 scriptPixels(const engine::Screen& screen, engine::Vec2 viewport) {
    const float x = std::round(viewport.x * kScriptGrid) / kScriptGrid;
    const float y = std::round(viewport.y * kScriptGrid) / kScriptGrid;
    return {x * static_cast<float>(screen.width), y * static_cast<float>(screen.height)};
}

struct Rect {
    engine::Vec2 min{0, 0};
    engine::Vec2 max{1, 1};
};

// The object's rectangle in viewport units, from the anchors of it and its parents.
Rect rectOf(const engine::GameObject& object) {
    // The recursion ends at an object without a parent, which is laid out in the whole view, 0..1
    // on both axes.
    Rect parent;
    if (const engine::Transform* p = object.transform().parent()) parent = rectOf(p->gameObject());
    const auto* rect = object.getComponent<engine::UIRect>();
    // An object without a UIRect is transparent to the layout: its children are placed in the
    // rectangle it got from above.
    if (!rect) return parent;
    const engine::Vec2 size{parent.max.x - parent.min.x, parent.max.y - parent.min.y};
    // Anchors are fractions of the parent's rectangle. With a parent from 0.2 to 0.6 in x, anchors
    // 0.25 and 0.75 give 0.2 + 0.25 * 0.4 = 0.3 and 0.2 + 0.75 * 0.4 = 0.5.
    return {{parent.min.x + rect->anchorMin.x * size.x, parent.min.y + rect->anchorMin.y * size.y},
            {parent.min.x + rect->anchorMax.x * size.x, parent.min.y + rect->anchorMax.y * size.y}};
}

// Why a command is not one, or empty when it is.
std::string checkCommand(const nlohmann::json& command) {
    if (command.is_discarded() || !command.is_object()) return "not a JSON object";
    // The keys are tested in the same order as in beforeFrame and apply, so an object holding
    // several of them is run as the command it was checked as. Keep the orders equal when adding a
    // command.
    if (command.contains("wait")) {
        if (!command["wait"].is_number_integer() || command["wait"].get<long>() < 0)
            return "\"wait\" needs a number of frames";
        return {};
    }
    if (command.contains("click")) return command["click"].is_string() ? "" : "\"click\" needs a button name";
    // A value that is not a string compares unequal, so it needs no type test of its own.
    if (command.contains("key")) return command["key"] == "back" ? "" : "the only key is \"back\"";
    if (command.contains("pointer")) {
        // Viewport units: anything far outside 0..1 is no position (and would
        // not convert to a float).
        auto position = [&](const char* key) {
            return command.contains(key) && command[key].is_number() && std::abs(command[key].get<double>()) <= 1e6;
        };
        if (!position("x") || !position("y")) return "\"pointer\" needs numbers \"x\" and \"y\"";
        const auto& kind = command["pointer"];
        if (kind != "down" && kind != "move" && kind != "up") return "\"pointer\" is \"down\", \"move\" or \"up\"";
        return {};
    }
    return "unknown command";
}

}  // namespace

engine::GameObject* buttonAt(engine::World& world, engine::Vec2 v) {
    engine::GameObject* hit = nullptr;
    for (engine::GameObject* object : world.objects()) {
        if (!object->activeInHierarchy()) continue;
        const auto* button = object->getComponent<engine::UIButton>();
        if (!button || !button->isActiveAndEnabled() || !button->interactable) continue;
        const Rect r = rectOf(*object);
        // The edges count as inside, and a later hit replaces an earlier one, so where buttons
        // overlap or touch the last in scene order wins.
        if (v.x >= r.min.x && v.x <= r.max.x && v.y >= r.min.y && v.y <= r.max.y) hit = object;
    }
    return hit;
}

// Commands are appended as their lines pass, so after a failure those of the earlier lines are
// still stored; both callers drop the script then.
platform::Status Script::parse(const std::string& text, long frameLimit) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Skipped lines are counted too, so the number in a message is the line's place in the
        // file.
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        // Having \r among the blanks lets an empty line of a file with CRLF endings pass as blank,
        // and a '#' may be indented.
        if (first == std::string::npos || line[first] == '#') continue;
        auto parsed = platform::parseJsonAs<nlohmann::json>(line);
        if (!parsed.value) return platform::fail("line " + std::to_string(number) + ": not JSON: " + parsed.error);
        nlohmann::json command = std::move(*parsed.value);
        if (const std::string why = checkCommand(command); !why.empty())
            return platform::fail("line " + std::to_string(number) + ": " + why);
        if (command.contains("wait")) {
            const long wait = command["wait"].get<long>();
            // The limit holds for each wait alone, not for their sum, and a wait of exactly the
            // limit passes. With a limit of 0 only a wait of 0 does.
            const long limit = frameLimit >= 0 ? frameLimit : kMaxWaitFrames;
            if (wait > limit)
                return platform::fail("line " + std::to_string(number) + ": \"wait\" of " + std::to_string(wait) +
                                      " frames is longer than the run's limit of " + std::to_string(limit) + " frames" +
                                      (frameLimit >= 0 ? " (--frames)" : " (a day)"));
        }
        m_commands.push_back(std::move(command));
    }
    return {};
}

bool Script::beforeFrame(engine::World& world) {
    // For a wait of 2 and then a click, the first two calls use up the wait, the third applies the
    // click and the fourth returns false: three frames. A wait of 0 leaves the counter at zero, so
    // the loop goes straight on to the next command without a frame.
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

void Script::apply(const nlohmann::json& command, engine::World& world) {
    engine::Input& input = world.input();
    if (command.contains("click")) {
        input.queueClick(command["click"].get<std::string>());
        return;
    }
    if (command.contains("key")) {
        input.pressBackKey();
        return;
    }
    const engine::Vec2 v{command["x"].get<float>(), command["y"].get<float>()};
    const engine::Vec2 pixels = scriptPixels(world.screen(), v);
    const auto& kind = command["pointer"];
    if (kind == "down") {
        // The old pressed state must be read before setPointer changes it. A "down" while the
        // pointer is already held starts no new press on a button and forgets the one that was
        // held, so the next "up" clicks nothing.
        engine::GameObject* button = input.rawPressed() ? nullptr : buttonAt(world, v);
        m_pressedButton = button ? button->name() : std::string();
        input.setPointer(true, pixels, button != nullptr);
    } else if (kind == "move") {
        // A move keeps the pressed state, so it is a drag after "down" and a hover otherwise.
        input.setPointer(input.rawPressed(), pixels);
    } else {
        engine::GameObject* over = buttonAt(world, v);
        // The press is remembered by name, not by pointer, so nothing dangles if the button is
        // destroyed between "down" and "up". Releasing elsewhere clicks nothing.
        if (!m_pressedButton.empty() && over && over->name() == m_pressedButton) input.queueClick(m_pressedButton);
        m_pressedButton.clear();
        input.setPointer(false, pixels);
    }
}

ScriptResult runScript(Runner& runner, const std::string& text, long budget) {
    Script script;
    // The budget doubles as the limit for waits, so a wait that could not finish within the run is
    // refused before any frame.
    if (const platform::Status parsed = script.parse(text, budget); !parsed) return ScriptResult{false, parsed.error(), 0};
    return runScript(runner, script, budget);
}

ScriptResult runScript(Runner& runner, Script& script, long budget) {
    ScriptResult result;
    // beforeFrame comes last because it already feeds input: with the budget spent or a quit
    // requested, no command may be consumed without a frame to follow. A negative budget is never
    // counted down and so never reaches 0. Running out of budget still leaves the result ok.
    while (budget != 0 && !runner.quitRequested() && script.beforeFrame(runner.world())) {
        if (budget > 0) --budget;
        runner.frame();
        ++result.frames;
    }
    return result;
}

platform::Result<std::string> readScriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return platform::fail("cannot read the script " + path);
    std::error_code ec;
    // The size is tested before reading, so an oversized file is not pulled into memory. If the
    // size cannot be had, the file is read anyway.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > platform::Files::kMaxTextBytes)
        return platform::fail("the script " + path + " is larger than " + std::to_string(platform::Files::kMaxTextBytes) +
                              " bytes");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool loadScriptFile(const std::string& path, long frameLimit, std::optional<Script>& script) {
    // True has two meanings for the caller: an empty `script` when no path was given, a filled one
    // otherwise. Clearing it first, and again after a failed parse, keeps old or half-parsed
    // commands from being played.
    script.reset();
    if (path.empty()) return true;
    const platform::Result<std::string> text = readScriptFile(path);
    if (!text) {
        std::cerr << "dominoes: " << text.error() << "\n";
        return false;
    }
    script.emplace();
    if (const platform::Status parsed = script->parse(*text, frameLimit); !parsed) {
        std::cerr << "dominoes: " << path << ": " << parsed.error() << "\n";
        script.reset();
        return false;
    }
    return true;
}
