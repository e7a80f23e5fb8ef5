#include "engine/physics/Collider.h"

#include "engine/World.h"
#include "engine/physics/Physics.h"

namespace engine {

void Collider::onAttach() {
    if (Physics* physics = Physics::of(world())) physics->objectChanged(gameObject());
}

void Collider::onDetach() {
    if (Physics* physics = Physics::of(world())) physics->componentLeaving(*this);
}

void Collider::onActiveChanged(bool activeAndEnabled) {
    Physics* physics = Physics::of(world());
    if (!physics) return;
    // Out of the world at once, so that no query or step sees it any more.
    if (!activeAndEnabled) physics->componentLeaving(*this);
    physics->objectChanged(gameObject());
}

}  // namespace engine
