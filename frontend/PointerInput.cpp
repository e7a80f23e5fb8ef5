/*
 * Follows one press from press() to release() or cancel() and passes it to the world's input. The
 * owner and the button it began on are kept in between, so that release() can tell a click from a
 * drag off the button.
 */
#include "frontend/PointerInput.h"

#include "frontend/UILayout.h"

namespace frontend {

namespace {

// Lays the UI out anew at each call, so the hit test uses the screen size and layout of that
// moment.
engine::GameObject* buttonObjectAt(const engine::World& world, engine::Vec2 screen) {
    const engine::Screen& s = world.screen();
    const auto elements = layoutUI(world, s.width, s.height);
    const UIElement* hit = buttonAt(elements, screen);
    return hit ? hit->object : nullptr;
}

}  // namespace

bool PointerInput::press(engine::World& world, engine::Vec2 screen, Source source, int64_t touchId) {
    if (m_pressed) return false;
    m_pressed = true;
    m_source = source;
    m_touchId = touchId;
    engine::GameObject* button = buttonObjectAt(world, screen);
    m_button = engine::Ref<engine::GameObject>(button);
    world.input().setPointer(true, screen, button != nullptr);
    return true;
}

bool PointerInput::move(engine::World& world, engine::Vec2 screen, Source source, int64_t touchId) {
    if (!m_pressed) {
        // Hover: the position still follows the mouse.
        if (source != Source::Mouse) return false;
        world.input().setPointerPosition(screen);
        return true;
    }
    if (!owns(source, touchId)) return false;
    world.input().setPointer(true, screen);
    return true;
}

bool PointerInput::release(engine::World& world, engine::Vec2 screen, Source source, int64_t touchId) {
    if (!owns(source, touchId)) return false;
    m_pressed = false;
    world.input().setPointer(false, screen);
    engine::GameObject* pressedOn = m_button.get();
    m_button.reset();
    // The button must be under the pointer in the layout at release: one that has moved away
    // meanwhile is not clicked.
    if (pressedOn && pressedOn == buttonObjectAt(world, screen)) {
        const auto* button = pressedOn->getComponent<engine::UIButton>();
        if (button && button->interactable) world.input().queueClick(pressedOn->name());
    }
    return true;
}

// Keeps the last known position, so the pointer does not jump. A release arriving later fails
// owns() and is ignored.
void PointerInput::cancel(engine::World& world) {
    if (!m_pressed) return;
    m_pressed = false;
    m_button.reset();
    world.input().setPointer(false, world.input().pointerPosition());
}

}  // namespace frontend
