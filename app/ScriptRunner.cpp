#include "app/ScriptRunner.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/UI.h"

namespace {

struct Rect {
    engine::Vec2 min{0, 0};
    engine::Vec2 max{1, 1};
};

// The object's rectangle in viewport units, from the anchors of it and its parents.
Rect rectOf(const engine::GameObject& object) {
    Rect parent;
    if (const engine::Transform* p = object.transform().parent()) parent = rectOf(p->gameObject());
    const auto* rect = object.getComponent<engine::UIRect>();
    if (!rect) return parent;
    const engine::Vec2 size{parent.max.x - parent.min.x, parent.max.y - parent.min.y};
    return {{parent.min.x + rect->anchorMin.x * size.x, parent.min.y + rect->anchorMin.y * size.y},
            {parent.min.x + rect->anchorMax.x * size.x, parent.min.y + rect->anchorMax.y * size.y}};
}

}  // namespace

engine::GameObject* buttonAt(engine::World& world, engine::Vec2 v) {
    engine::GameObject* hit = nullptr;
    for (engine::GameObject* object : world.objects()) {
        if (!object->activeInHierarchy()) continue;
        const auto* button = object->getComponent<engine::UIButton>();
        if (!button || !button->isActiveAndEnabled() || !button->interactable) continue;
        const Rect r = rectOf(*object);
        if (v.x >= r.min.x && v.x <= r.max.x && v.y >= r.min.y && v.y <= r.max.y) hit = object;
    }
    return hit;
}

ScriptResult runScript(Runner& runner, const std::string& text, long budget) {
    ScriptResult result;
    engine::World& world = runner.world();
    auto runFrames = [&](long n) {
        for (long i = 0; i < n; ++i) {
            if (budget == 0 || runner.quitRequested()) return false;
            if (budget > 0) --budget;
            runner.frame();
            ++result.frames;
        }
        return true;
    };
    auto fail = [&](int line, const std::string& why) {
        result.ok = false;
        result.error = "line " + std::to_string(line) + ": " + why;
        return result;
    };

    std::string pressedButton;  // the button that owns the current press, if any
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto command = nlohmann::json::parse(line, nullptr, false);
        if (command.is_discarded() || !command.is_object()) return fail(number, "not a JSON object");

        if (command.contains("wait")) {
            if (!command["wait"].is_number_integer() || command["wait"].get<long>() < 0)
                return fail(number, "\"wait\" needs a number of frames");
            if (!runFrames(command["wait"].get<long>())) break;
        } else if (command.contains("click")) {
            if (!command["click"].is_string()) return fail(number, "\"click\" needs a button name");
            world.input().queueClick(command["click"].get<std::string>());
            if (!runFrames(1)) break;
        } else if (command.contains("key")) {
            if (command["key"] != "back") return fail(number, "the only key is \"back\"");
            world.input().pressBackKey();
            if (!runFrames(1)) break;
        } else if (command.contains("pointer")) {
            const auto& kind = command["pointer"];
            if (!command.contains("x") || !command.contains("y") || !command["x"].is_number() ||
                !command["y"].is_number())
                return fail(number, "\"pointer\" needs numbers \"x\" and \"y\"");
            const engine::Vec2 v{command["x"].get<float>(), command["y"].get<float>()};
            const engine::Vec2 pixels{v.x * static_cast<float>(world.screen().width),
                                      v.y * static_cast<float>(world.screen().height)};
            engine::Input& input = world.input();
            if (kind == "down") {
                engine::GameObject* button = input.rawPressed() ? nullptr : buttonAt(world, v);
                pressedButton = button ? button->name() : std::string();
                input.setPointer(true, pixels, button != nullptr);
            } else if (kind == "move") {
                input.setPointer(input.rawPressed(), pixels);
            } else if (kind == "up") {
                engine::GameObject* over = buttonAt(world, v);
                if (!pressedButton.empty() && over && over->name() == pressedButton) input.queueClick(pressedButton);
                pressedButton.clear();
                input.setPointer(false, pixels);
            } else {
                return fail(number, "\"pointer\" is \"down\", \"move\" or \"up\"");
            }
            if (!runFrames(1)) break;
        } else {
            return fail(number, "unknown command");
        }
    }
    return result;
}
