/*
 * Gives each press to either the ad overlay or the game, and sends its release to the same one.
 * The overlay's owner is kept here, the game's in PointerInput.
 */
#include "frontend/PointerRouter.h"

namespace frontend {

void PointerRouter::press(engine::Vec2 at, int width, int height, Source source, int64_t touch) {
    if (m_pointer.pressed() || m_adPress) return;  // the primary pointer is taken
    if (m_ads.press(at, width, height)) {
        m_adPress = true;
        m_adSource = source;
        m_adTouch = touch;
        return;
    }
    m_pointer.press(m_world, at, source, touch);
}

void PointerRouter::move(engine::Vec2 at, Source source, int64_t touch) {
    // Moves during an ad press are dropped, whichever pointer they come from.
    if (!m_adPress) m_pointer.move(m_world, at, source, touch);
}

void PointerRouter::release(engine::Vec2 at, int width, int height, Source source, int64_t touch) {
    if (m_adPress) {
        // Another finger's release must not end the ad's press.
        if (source != m_adSource || (source == Source::Touch && touch != m_adTouch)) return;
        m_adPress = false;
        m_ads.release(at, width, height);
        return;
    }
    m_pointer.release(m_world, at, source, touch);
}

}  // namespace frontend
