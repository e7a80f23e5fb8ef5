/*
 * Traces the aim from the ball and writes its corners both to the line renderer and to the shared
 * pos list. awake() fetches the transform and line that Reflections() uses, start() the
 * PlayerControl whose isClicking flag lets update() trace again. The ray, the remaining length and
 * the line's point count carry over from one cast to the next.
 */
#include "game/RayCastReflection.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "game/PlayerControl.h"

void RayCastReflection::awake() {
    goTransform = &transform();
    lineRenderer = engine::Ref<engine::LineRenderer>(getComponent<engine::LineRenderer>());
}

void RayCastReflection::start() { pc = engine::Ref<PlayerControl>(getComponent<PlayerControl>()); }

void RayCastReflection::update() {
    PlayerControl* p = pc.get();
    if (p && p->isClicking) Reflections();
}

void RayCastReflection::Reflections() {
    // A setting of 0 or less is raised to 1 in the field itself, so at least one cast is made.
    nReflections = std::max(nReflections, 1);
    ray = Ray{goTransform->position(), goTransform->forward()};
    engine::LineRenderer* line = lineRenderer.get();
    if (line) {
        line->setPositionCount(1);
        line->setPosition(0, goTransform->position());
    }
    float remaining = maxLength;
    pos->clear();

    for (int i = 0; i < nReflections; ++i) {
        // The first cast starts inside the ball, so its own collider is left
        // out of it; a reflected ray that comes back to the ball ends there,
        // as on any collider that is not a mirror.
        const engine::Collider* ignore = i == 0 ? getComponent<engine::Collider>() : nullptr;
        // Stays empty when the world has no physics, which then counts as a miss.
        std::optional<engine::RaycastHit> cast;
        if (engine::Physics* physics = engine::Physics::of(world()))
            cast = physics->raycast(ray.origin, ray.direction, remaining, engine::kDefaultRaycastLayers,
                                    engine::QueryTriggerInteraction::UseGlobal, ignore);
        const bool didHit = cast.has_value();
        if (didHit) hit = *cast;
        int last = 0;
        if (line) {
            // The ball is vertex 0 and each cast adds one: the second cast raises the count from 2
            // to 3 and writes vertex 2.
            line->setPositionCount(line->positionCount() + 1);
            last = line->positionCount() - 1;
        }
        if (!didHit) {
            if (line) line->setPosition(last, ray.origin + ray.direction * remaining);
            break;
        }
        if (line) line->setPosition(last, hit.point);
        const float d = engine::Vec3::distance(ray.origin, hit.point);
        if (std::find(pos->begin(), pos->end(), hit.point) == pos->end()) pos->push_back(hit.point);
        ray = Ray{hit.point, engine::Vec3::reflect(ray.direction, hit.normal)};
        if (!hit.collider || !hit.collider->gameObject().compareTag("Mirror")) break;
        // All casts share one length: with maxLength 100 and a first hit 30 away, the next cast
        // reaches 70.
        remaining -= d;
    }
}
