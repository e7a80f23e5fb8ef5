#pragma once
// Presses of a window (mouse or touch, already in drawable pixels with the
// origin bottom-left) routed to a shown ad first, then to PointerInput: a
// press the ad overlay takes is the overlay's until it is released, and the
// game beneath sees none of it. The desktop window and the browser page feed
// their own events through one router.
#include <cstdint>

#include "engine/World.h"
#include "frontend/AdOverlay.h"
#include "frontend/PointerInput.h"

namespace frontend {

class PointerRouter {
public:
    PointerRouter(engine::World& world, AdOverlay& ads) : m_world(world), m_ads(ads) {}

    using Source = PointerInput::Source;
    // width x height: the drawable size the position is in.
    void press(engine::Vec2 at, int width, int height, Source source, int64_t touch);
    void move(engine::Vec2 at, Source source, int64_t touch);
    void release(engine::Vec2 at, int width, int height, Source source, int64_t touch);
    // Ends a press without a click (focus lost).
    void cancel() { m_pointer.cancel(m_world); }

    const PointerInput& pointer() const { return m_pointer; }

private:
    engine::World& m_world;
    AdOverlay& m_ads;
    PointerInput m_pointer;
    bool m_adPress = false;
    Source m_adSource = Source::Mouse;
    int64_t m_adTouch = 0;
};

}  // namespace frontend
