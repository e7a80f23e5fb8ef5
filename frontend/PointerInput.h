#pragma once
// The window's pointer -> engine input.
//
// The primary pointer is mouse button 0 or the first touch: whichever goes
// down first owns the pointer until it comes up; other touches and buttons
// are ignored meanwhile. Positions are drawable pixels, origin bottom-left.
//
// Buttons: a press that begins on a UI button (UILayout's buttonAt) is
// reported to the engine with onUi set, so gameplay sees none of its down,
// held or up (engine/Input.h). The button is clicked, through
// Input::queueClick, when that press is released over the same button and it
// is interactable, as UI buttons usually behave. A press that begins
// elsewhere never clicks a button, wherever it is released.
//
// Main thread; call between frames (the world's input stage reads it).
#include <cstdint>

#include "engine/Ref.h"
#include "engine/World.h"

namespace frontend {

class PointerInput {
public:
    enum class Source { Mouse, Touch };

    // Each returns false when the event is not the primary pointer's.
    bool press(engine::World& world, engine::Vec2 screen, Source source, int64_t touchId = 0);
    bool move(engine::World& world, engine::Vec2 screen, Source source, int64_t touchId = 0);
    bool release(engine::World& world, engine::Vec2 screen, Source source, int64_t touchId = 0);
    // Ends a press without a click (the window lost focus mid-press).
    void cancel(engine::World& world);

    bool pressed() const { return m_pressed; }
    // The button the current press began on (for pressed-look drawing).
    engine::GameObject* pressedButton() const { return m_button.get(); }

private:
    bool owns(Source source, int64_t touchId) const {
        return m_pressed && source == m_source && (source == Source::Mouse || touchId == m_touchId);
    }

    bool m_pressed = false;
    Source m_source = Source::Mouse;
    int64_t m_touchId = 0;
    engine::Ref<engine::GameObject> m_button;
};

}  // namespace frontend
