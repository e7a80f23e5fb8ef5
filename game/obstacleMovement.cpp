/*
 * Drives an obstacle through its transform, scaling turn and step by the frame time. start()
 * caches the collider that both contact handlers use: onCollisionEnter() makes it a trigger,
 * onTriggerEnter() logs that flag.
 */
#include "game/obstacleMovement.h"

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "game/GameLog.h"

void obstacleMovement::start() { colly = engine::Ref<engine::Collider>(getComponent<engine::Collider>()); }

void obstacleMovement::update() {
    const float dt = world().time().deltaTime();
    engine::Transform& t = transform();
    // Turning comes first, so the steps below run along the axes as already turned.
    t.rotate(myRotation * dt, engine::Space::Self);
    if (xAxis) {
        t.translate(engine::Vec3(speed * direction * dt, 0, 0), engine::Space::Self);
        // direction is set, not negated, so an obstacle still beyond the bound in the next frame
        // keeps heading back.
        if (t.position().x >= xDistance) direction = -1;
        if (t.position().x <= -xDistance) direction = 1;
    }
    if (zAxis) {
        t.translate(engine::Vec3(0, 0, speed * direction * dt), engine::Space::Self);
        if (t.position().z >= zDistance) direction = -1;
        if (t.position().z <= -zDistance) direction = 1;
    }
}

void obstacleMovement::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    const engine::Collider* own = colly.get();
    gamelog::line(gamelog::boolText(own && own->isTrigger));
}

void obstacleMovement::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->compareTag("Dom")) return;
    if (engine::Collider* own = colly.get()) own->isTrigger = true;
}
