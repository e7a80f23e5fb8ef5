/*
 * Counts contacts in frame time: each event changes lifeTime by one frame's duration, however long
 * the contact itself lasts.
 */
#include "game/ShadowLifeTime.h"

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "game/GameLog.h"

void ShadowLifeTime::update() {
    if (lifeTime == myTime) gamelog::line("GameOver");
}

void ShadowLifeTime::onTriggerEnter(engine::Collider&) {
    // Once solid, it meets other solid colliders through onCollisionEnter() instead.
    if (auto* own = getComponent<engine::Collider>()) own->isTrigger = false;
    lifeTime += world().time().deltaTime();
    if (lifeTime > 3) gamelog::line("GameOver");
}

void ShadowLifeTime::onCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject && collision.gameObject->compareTag("Shadow")) lifeTime -= world().time().deltaTime();
}
