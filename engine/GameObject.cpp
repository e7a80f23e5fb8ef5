/*
 * Keeps the transform tree and the active and enabled state of objects and components. Only local
 * position, rotation and scale are stored; world values are worked out on each read by walking up
 * the parents, and world setters convert back to local ones. Changes to a transform end in
 * changed(), which renews its version and tells the physics if the object is watched. Changes to
 * the hierarchy or to an object's active state are passed on to the World.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <atomic>

#include "engine/PhysicsSystem.h"
#include "engine/World.h"

namespace engine {

namespace {
// One counter for every transform, so a changed ancestor always reads newer.
uint64_t nextVersion() {
    // With a counter per transform, a parent going from 3 to 4 would stay hidden behind a child at
    // 7; here the parent gets 8 and the maximum rises.
    static uint64_t counter = 0;
    return ++counter;
}

Vec3 scaled(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 divided(const Vec3& a, const Vec3& b) {
    // An axis scaled to zero has no inverse; it yields 0 instead of infinity or NaN.
    auto safe = [](float n, float d) { return d != 0 ? n / d : 0.0f; };
    return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}
}  // namespace

// ---------------------------------------------------------------- Transform

void Transform::changed() {
    m_version = nextVersion();
    if (m_owner.m_transformWatched)
        if (PhysicsSystem* physics = m_owner.world().physics()) physics->transformChanged(m_owner);
}

void Transform::setLocalPosition(const Vec3& p) {
    m_localPosition = p;
    changed();
}

void Transform::setLocalRotation(const Quat& q) {
    m_localRotation = q.normalized();
    changed();
}

void Transform::setLocalScale(const Vec3& s) {
    m_localScale = s;
    changed();
}

Vec3 Transform::position() const {
    if (!m_parent) return m_localPosition;
    return m_parent->transformPoint(m_localPosition);
}

Quat Transform::rotation() const {
    if (!m_parent) return m_localRotation;
    return (m_parent->rotation() * m_localRotation).normalized();
}

Vec3 Transform::lossyScale() const {
    if (!m_parent) return m_localScale;
    // Multiplies axis by axis and ignores rotation between the levels, so the result is only
    // approximate for a rotated child of an unevenly scaled parent.
    return scaled(m_parent->lossyScale(), m_localScale);
}

void Transform::setPosition(const Vec3& p) {
    if (!m_parent) {
        setLocalPosition(p);
        return;
    }
    setLocalPosition(m_parent->inverseTransformPoint(p));
}

void Transform::setRotation(const Quat& q) {
    if (!m_parent) {
        setLocalRotation(q);
        return;
    }
    // The conjugate serves as the inverse because rotations are kept at unit length.
    setLocalRotation(m_parent->rotation().conjugate() * q);
}

void Transform::rotate(const Vec3& eulerDegrees, Space space) {
    Quat delta = Quat::euler(eulerDegrees);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes, on the left about the
        // world's.
        setLocalRotation(m_localRotation * delta);
    } else {
        setRotation(delta * rotation());
    }
}

void Transform::translate(const Vec3& delta, Space space) {
    if (space == Space::Self) {
        // The delta is rotated but not scaled, so a scaled object still moves by the delta's full
        // length.
        setPosition(position() + rotation() * delta);
    } else {
        setPosition(position() + delta);
    }
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    return position() + rotation() * scaled(lossyScale(), local);
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    // Undoes transformPoint() in reverse order: with a parent at x 10 and scale 2, world x 14
    // becomes local 2.
    return divided(rotation().conjugate() * (world - position()), lossyScale());
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent) return;
    // The walk starts at the new parent itself, so parenting a transform to itself is refused too.
    for (Transform* p = parent; p; p = p->m_parent)
        if (p == this) return;  // would make a cycle
    // Read before detaching, since both values depend on the old parent.
    Vec3 worldPosition = position();
    Quat worldRotation = rotation();
    detachFromParent();
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    // Position and rotation are restored but not scale: the local scale stays, so the world scale
    // can change with the parent.
    if (worldPositionStays) {
        setPosition(worldPosition);
        setRotation(worldRotation);
    }
    // Needed even when the local values are kept, because the new parent alone alters the world
    // pose.
    changed();
    m_owner.world().hierarchyChanged(m_owner);
}

void Transform::setAsLastSibling() {
    // A transform is always in its parent's list, so back() has an element to return.
    if (!m_parent || m_parent->m_children.back() == this) return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    siblings.push_back(this);
    changed();
    m_owner.world().hierarchyChanged(m_owner);
}

void Transform::detachFromParent() {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    m_parent = nullptr;
}

Transform* Transform::find(const std::string& childName) const {
    for (Transform* child : m_children)
        if (child->gameObject().name() == childName) return child;
    return nullptr;
}

uint64_t Transform::hierarchyVersion() const {
    uint64_t v = m_version;
    // The maximum works as a change stamp for the whole chain, so a child notices a moved ancestor
    // without being touched itself.
    for (Transform* p = m_parent; p; p = p->m_parent) v = std::max(v, p->m_version);
    return v;
}

// ---------------------------------------------------------------- Component

Transform& Component::transform() const { return m_gameObject->transform(); }

World& Component::world() const { return m_gameObject->world(); }

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Before attachment only the flag is stored. Afterwards the hook runs only if the effective
    // state flips: enabling a component on an inactive object calls nothing.
    if (m_attached && !m_destroyed) {
        bool active = isActiveAndEnabled();
        if (active != m_lastActive) {
            m_lastActive = active;
            onActiveChanged(active);
        }
    }
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !m_destroyed && m_gameObject && m_gameObject->activeInHierarchy();
}

bool Component::isDestroyed() const { return m_destroyed || !m_gameObject || m_gameObject->isDestroyed(); }

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World& world, std::string name) : m_world(world), m_name(std::move(name)), m_transform(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    if (!m_activeSelf || m_destroyed) return false;
    Transform* parent = m_transform.parent();
    return parent ? parent->gameObject().activeInHierarchy() : true;
}

void GameObject::setActive(bool active) {
    if (m_activeSelf == active || m_destroyed) return;
    // Set before the World is told, so activeInHierarchy() already gives the new answer during the
    // notification.
    m_activeSelf = active;
    m_world.notifyActiveChanged(*this, active);
}

void GameObject::adoptComponent(std::shared_ptr<Component> component, bool attachNow) {
    // The owner comes first, as transform() and world() go through it. Attaching comes last, once
    // the component is listed and a behaviour is tracked.
    component->m_gameObject = this;
    m_components.push_back(component);
    if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) m_world.trackBehaviour(*behaviour);
    if (attachNow) m_world.attachComponent(*component);
}

}  // namespace engine
