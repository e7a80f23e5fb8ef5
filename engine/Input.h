#pragma once
// Input as gameplay sees it: the primary pointer (mouse button 0 or the first
// touch), its screen position and the back key (Escape / Android back).
//
// Screen coordinates are pixels with the origin at the bottom-left corner and
// y upwards, like viewport coordinates (engine/Camera.h).
//
// Feeding: a frontend or a scripted source sets the raw state before a frame
// (setPointer, pressBackKey, queueClick); World::frame() turns it into this
// frame's transitions in its input stage.
//
// Button rule: a press that begins on a UI button belongs to the button.
// Gameplay sees none of its down, held or up; the button gets the click.
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Input {
public:
    // Gameplay view of this frame.
    bool pointerDown() const { return m_down; }
    bool pointerHeld() const { return m_held; }
    bool pointerUp() const { return m_up; }
    Vec2 pointerPosition() const { return m_position; }
    bool backKeyDown() const { return m_backKey; }

    // Raw state for the coming frame. `onUi`: the press (if it begins now)
    // began on a UI button.
    void setPointer(bool pressed, Vec2 screenPosition, bool onUi = false);
    void setPointerPosition(Vec2 screenPosition) { m_rawPosition = screenPosition; }
    void pressBackKey() { m_rawBackKey = true; }
    // A button click to deliver in the coming frame's input stage.
    void queueClick(std::string buttonName) { m_clicks.push_back(std::move(buttonName)); }

    bool rawPressed() const { return m_rawPressed; }

private:
    friend class World;
    // Computes this frame's transitions; returns the queued clicks.
    std::vector<std::string> beginFrame();

    bool m_rawPressed = false;
    bool m_rawOnUi = false;
    Vec2 m_rawPosition{};
    bool m_rawBackKey = false;
    std::vector<std::string> m_clicks;

    bool m_wasPressed = false;
    bool m_pressOwnedByUi = false;
    bool m_down = false, m_held = false, m_up = false, m_backKey = false;
    Vec2 m_position{};
};

}  // namespace engine
