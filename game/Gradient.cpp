/*
 * Colours the object by how long after its start a domino hits it.
 */
#include "game/Gradient.h"

#include "engine/Rendering.h"
#include "engine/World.h"

void Gradient::start() { startTime = static_cast<float>(world().time().time()); }

void Gradient::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->compareTag("Dom")) return;
    // At speed 0.5, a hit after 1 s gives 0.5, the midpoint; after 3 s, 1.5 is limited to 1.
    const float t = (static_cast<float>(world().time().time()) - startTime) * speed;
    if (auto* renderer = getComponent<engine::MeshRenderer>())
        renderer->setMaterialColor(engine::Color::lerp(startColor, EndColor, engine::clamp01(t)));
}
