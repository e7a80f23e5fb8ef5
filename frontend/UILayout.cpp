/*
 * Turns the world's tree of UI objects into a flat list of pixel rectangles and finds the button
 * under a point in that list. The walk goes down from the roots, narrows the rectangle at each
 * UIRect and appends a parent before its children; the hit test reads the list backwards, so what
 * is drawn last is hit first. The rectangle of a single object is found without the list, by
 * applying the same anchoring along its chain of ancestors.
 */
#include "frontend/UILayout.h"

#include <algorithm>

namespace frontend {

namespace {

// Anchors are fractions of the parent: 0.25 and 0.5 in a parent from x 100 to 300 give 150 to 200.
// They are not clamped, so a child may reach outside its parent.
PixelRect anchored(const engine::UIRect& r, const PixelRect& parent) {
    return {parent.x0 + r.anchorMin.x * parent.width(), parent.y0 + r.anchorMin.y * parent.height(),
            parent.x0 + r.anchorMax.x * parent.width(), parent.y0 + r.anchorMax.y * parent.height()};
}

template <class T>
const T* enabledComponent(const engine::GameObject& object) {
    const T* c = object.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// An inactive or destroyed object takes its whole subtree with it. One without an enabled panel,
// button or text is not listed, but its rectangle still reaches its children.
void visit(engine::GameObject& object, const PixelRect& parentRect, std::vector<UIElement>& out) {
    if (object.isDestroyed() || !object.activeSelf()) return;
    PixelRect rect = parentRect;
    if (const auto* r = object.getComponent<engine::UIRect>()) rect = anchored(*r, parentRect);
    UIElement e;
    e.object = &object;
    e.rect = rect;
    e.panel = enabledComponent<engine::UIPanel>(object);
    e.button = enabledComponent<engine::UIButton>(object);
    e.text = enabledComponent<engine::UIText>(object);
    if (e.panel || e.button || e.text) out.push_back(e);
    for (engine::Transform* child : object.transform().children()) visit(child->gameObject(), rect, out);
}

}  // namespace

std::vector<UIElement> layoutUI(const engine::World& world, int width, int height) {
    std::vector<UIElement> out;
    layoutUI(world, width, height, out);
    return out;
}

void layoutUI(const engine::World& world, int width, int height, std::vector<UIElement>& out) {
    out.clear();
    const PixelRect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    world.forEachObject([&](engine::GameObject& object) {
        if (!object.transform().parent()) visit(object, screen, out);
    });
}

const UIElement* buttonAt(const std::vector<UIElement>& elements, engine::Vec2 screen) {
    // The topmost panel or button under the point catches it; a panel inside a
    // button (an icon, a frame) passes it on to that button, any other panel
    // covers what lies below. Texts never catch the pointer.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!(it->panel || it->button) || !it->rect.contains(screen)) continue;
        for (const engine::Transform* t = &it->object->transform(); t; t = t->parent()) {
            const engine::GameObject* owner = &t->gameObject();
            for (const UIElement& e : elements)
                if (e.object == owner && e.button) return &e;
        }
        return nullptr;
    }
    return nullptr;
}

float textPixels(const UIElement& element, int width, int height) {
    const float shorter = static_cast<float>(std::min(width, height));
    const float size = (element.text ? element.text->fontSize : 0.045f) * shorter;
    if (element.text || !element.button) return size;
    // With a shorter side of 1080 pixels a caption starts at 48.6; on a key 200 pixels high it
    // grows to 56.
    return std::max(size, element.rect.height() * 0.28f);
}

PixelRect rectOf(const engine::GameObject& object, int width, int height) {
    PixelRect rect{0, 0, static_cast<float>(width), static_cast<float>(height)};
    std::vector<const engine::GameObject*> chain;
    for (const engine::Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
    // The chain was gathered from the object upwards, so it is read backwards: each rectangle
    // needs its parent's first. Active flags are not looked at here.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (const auto* r = (*it)->getComponent<engine::UIRect>()) rect = anchored(*r, rect);
    return rect;
}

}  // namespace frontend
