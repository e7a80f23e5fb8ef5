#pragma once
// UI data: panels, text labels and buttons, laid out by anchors.
//
// Layout: every UI object has a UIRect whose anchors are fractions of its
// parent's rectangle (the screen for a root), x to the right and y upwards,
// so a layout fits any window size. The frontend draws active UI objects in
// scene order (later on top) and hit-tests buttons in reverse order.
//
// Clicks: UIButton::click() calls its listeners in order. World::clickButton
// (name) clicks the active button object of that name, so tests and scripts
// press buttons without a window. A button's scene "onClick" lists persistent
// calls {"target": {"ref": object}, "component": type, "method": name}
// resolved through the component registry.
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

class UIRect : public Component {
public:
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
};

class UIPanel : public Component {
public:
    Color color{0, 0, 0, 0.6f};
};

enum class TextAlign { Left, Center, Right };

class UIText : public Component {
public:
    std::string text;
    float fontSize = 0.05f;  // fraction of the screen's shorter side
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
};

class UIButton : public Component {
public:
    Color color{0.95f, 0.6f, 0.1f, 1};
    std::string label;  // drawn when the object has no UIText of its own
    bool interactable = true;

    using Listener = std::function<void()>;
    void addListener(Listener listener) { m_listeners.push_back(std::move(listener)); }
    void removeAllListeners() { m_listeners.clear(); }
    // Calls every listener (when interactable and active); false otherwise.
    bool click();

private:
    std::vector<Listener> m_listeners;
};

}  // namespace engine
