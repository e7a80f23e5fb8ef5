/*
 * Measures the pointer's movement between frames and turns its own object by it, raising
 * isClicking on PlayerControl meanwhile.
 */
#include "game/InputControls.h"

#include "engine/Camera.h"
#include "engine/World.h"
#include "game/PlayerControl.h"
#include "game/RayCastReflection.h"

void InputControls::start() {
    pc = engine::Ref<PlayerControl>(getComponent<PlayerControl>());
    rcr = engine::Ref<RayCastReflection>(getComponent<RayCastReflection>());
}

engine::Vec3 InputControls::pointerViewport() const {
    const engine::Vec2 screen = world().input().pointerPosition();
    const engine::Camera* camera = world().mainCamera();
    // Without a main camera each position is zero, so nothing turns.
    const engine::Vec2 v = camera ? camera->screenToViewport(screen) : engine::Vec2{};
    return {v.x, v.y, 0};
}

void InputControls::update() {
    const engine::Input& input = world().input();
    if (input.pointerDown()) {
        startPos = pointerViewport();
        if (PlayerControl* p = pc.get()) p->isClicking = true;
    }
    if (input.pointerHeld()) {
        endPos = pointerViewport();
        const engine::Vec3 d = endPos - startPos;
        // A move of 0.1 at speed 1000 in a 0.02 s frame turns 2 degrees.
        transform().rotate(engine::Vec3(0, d.x * speed * world().time().deltaTime(), 0), engine::Space::Self);
        // Moving the start along keeps each difference to one frame's movement.
        startPos = endPos;
        if (PlayerControl* p = pc.get()) p->isClicking = true;
    }
}
