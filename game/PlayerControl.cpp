/*
 * Steers the ball by velocity along the list of hit points that RayCastReflection fills. start()
 * caches the sibling components, the pointer's release starts RigidBodyMovement(), which takes the
 * shared list, and update() then advances currentPos and aims the body anew. A collision does not
 * end the travel: with speed at 0 the imposed velocity is zero while points remain.
 */
#include "game/PlayerControl.h"

#include "engine/World.h"
#include "game/Detector.h"
#include "game/GameSettings.h"
#include "game/RayCastReflection.h"

void PlayerControl::start() {
    lineRenderer = engine::Ref<engine::LineRenderer>(getComponent<engine::LineRenderer>());
    rb = engine::Ref<engine::Rigidbody>(getComponent<engine::Rigidbody>());
    rcr = engine::Ref<RayCastReflection>(getComponent<RayCastReflection>());
    if (engine::LineRenderer* line = lineRenderer.get()) line->setPositionCount(2);
}

bool PlayerControl::ReachedGivenPoint(const engine::Vec3& destination) const {
    return engine::Vec3::distance(transform().position(), destination) <= kReachRadius;
}

engine::Task PlayerControl::RigidBodyMovement() {
    moveinPath = true;
    if (RayCastReflection* r = rcr.get()) points = r->pos;
    co_await engine::nextFrame();
}

void PlayerControl::update() {
    if (world().input().pointerUp()) {
        if (Detector* detector = Detector::instance.get()) detector->ballTest = true;
        // RayCastReflection's update() refills the shared list only while this flag is set, so
        // clearing it keeps the path fixed during the travel.
        isClicking = false;
        if (engine::LineRenderer* line = lineRenderer.get()) line->setEnabled(false);
        world().sequences().start(RigidBodyMovement(), gameObject());
    }
    if (moveinPath && points && !points->empty() && currentPos < static_cast<int>(points->size())) {
        // At most one point is passed per frame. The index is tested again afterwards because the
        // increment may leave the list: with 2 points, reaching the last turns currentPos from 1
        // into 2.
        if (ReachedGivenPoint((*points)[static_cast<size_t>(currentPos)])) ++currentPos;
        if (currentPos < static_cast<int>(points->size())) {
            const engine::Vec3 target = (*points)[static_cast<size_t>(currentPos)];
            const engine::Vec3 velocity = (target - transform().position()).normalized() * speed;
            if (engine::Rigidbody* body = rb.get()) body->setVelocity(velocity);
        }
    }
}

void PlayerControl::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject) return;
    if (collision.gameObject->compareTag("Dom")) {
        if (!m_hitFelt) {
            m_hitFelt = true;
            GameSettings::vibrate(GameSettings::Pulse::Hit);
        }
        speed = 0;
        if (engine::Rigidbody* body = rb.get()) body->mass = 0.1f;
    }
    if (collision.gameObject->compareTag("Obstacle`")) {
        speed = 0;
        if (engine::Rigidbody* body = rb.get()) body->mass = 0.1f;
    }
}
