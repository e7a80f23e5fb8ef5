/*
 * Places the object by unprojecting the pointer through the main camera; with no main camera the
 * object keeps its last position.
 */
#include "game/MouseFollow.h"

#include "engine/Camera.h"
#include "engine/World.h"

void MouseFollow::update() {
    const engine::Camera* camera = world().mainCamera();
    if (!camera) return;
    const engine::Vec2 p = world().input().pointerPosition();
    tempPos = camera->screenToWorld(engine::Vec3(p.x, p.y, kDepth));
    transform().setPosition(engine::Vec3(tempPos.x, tempPos.y, offset));
}
