#pragma once
// Where the scene's UI objects are on the screen, and which button a pointer
// is over. Pure layout: no drawing, no window, so tests run it headless.
//
// Rules (engine/UI.h): a UIRect's anchors are fractions of its parent's
// rectangle, the parent being the nearest ancestor with a UIRect or else the
// whole screen; an object without a UIRect fills its parent's rectangle.
// Only objects active in the hierarchy take part. The order is scene order:
// root objects in creation order, each followed by its children in order
// (depth first), so later elements are drawn on top.
#include <string>
#include <vector>

#include "engine/UI.h"
#include "engine/World.h"

namespace frontend {

// Pixels, origin at the bottom-left corner, y upwards (like engine screen
// coordinates).
struct PixelRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool contains(engine::Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

struct UIElement {
    engine::GameObject* object = nullptr;
    PixelRect rect;
    // Components to draw (enabled ones only), none when absent.
    const engine::UIPanel* panel = nullptr;
    const engine::UIButton* button = nullptr;
    const engine::UIText* text = nullptr;
};

// Valid until the world changes (the next frame); raw pointers on purpose:
// the list is rebuilt for every drawing and every pointer event.
std::vector<UIElement> layoutUI(const engine::World& world, int width, int height);
// The same into `out` (cleared first), reusing its storage frame after frame.
void layoutUI(const engine::World& world, int width, int height, std::vector<UIElement>& out);

// The button that a press at `screen` goes to, or null: the topmost panel or
// button under the point decides (a panel inside a button counts as that
// button; any other panel covers the buttons below it; texts are ignored);
// a button that is not interactable is returned too (the press is the
// button's, the click then does nothing).
const UIElement* buttonAt(const std::vector<UIElement>& elements, engine::Vec2 screen);

// The text size in pixels of an element's text: its fontSize (a button's
// own caption: 0.045) of the window's shorter side, so an upright phone and a
// wide monitor both read well; a button's own caption also grows with its
// key (28 % of its height).
float textPixels(const UIElement& element, int width, int height);

// The rectangle of one object (as layoutUI computes it).
PixelRect rectOf(const engine::GameObject& object, int width, int height);

}  // namespace frontend
