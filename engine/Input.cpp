/*
 * Turns raw pointer and back-key state, latched between frames, into one frame's down, held and up
 * by comparing with the previous frame's press.
 */
#include "engine/Input.h"

namespace engine {

void Input::setPointer(bool pressed, Vec2 screenPosition, bool onUi) {
    if (pressed && !m_rawPressed) m_rawOnUi = onUi;
    m_rawPressed = pressed;
    m_rawPosition = screenPosition;
}

std::vector<std::string> Input::beginFrame() {
    const bool pressed = m_rawPressed;
    const bool began = pressed && !m_wasPressed;
    const bool ended = !pressed && m_wasPressed;
    // Set only when a press begins, so its release is still judged by the same owner.
    if (began) m_pressOwnedByUi = m_rawOnUi;
    const bool gameplay = !m_pressOwnedByUi;
    m_down = began && gameplay;
    m_held = pressed && gameplay;
    m_up = ended && gameplay;
    m_wasPressed = pressed;
    m_position = m_rawPosition;
    m_backKey = m_rawBackKey;
    m_rawBackKey = false;
    auto clicks = std::move(m_clicks);
    m_clicks.clear();
    return clicks;
}

}  // namespace engine
