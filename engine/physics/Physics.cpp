#include "engine/physics/Physics.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// Broadphase groups. Static and kinematic colliders never pair with each
// other; triggers pair with bodies that have a Rigidbody.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;

// A touching pair stays touching while its closest points are at most this
// far apart, so a body resting on another does not start a new contact each
// time the solver lets it hover by a fraction of a millimetre.
constexpr float kContactHold = 0.005f;
// Steps a touching pair may go missing without ending.
constexpr int kContactGrace = 2;
// A ray origin this close to a shape's surface counts as on it.
constexpr float kOnSurface = 1e-3f;
constexpr float kMaxRayLength = 1e5f;
constexpr float kMinMass = 1e-4f;

btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 fromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
Quat fromBt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

btTransform poseOf(const Transform& t) { return btTransform(bt(t.rotation()), bt(t.position())); }

bool samePose(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] && a.getBasis()[1] == b.getBasis()[1] &&
           a.getBasis()[2] == b.getBasis()[2];
}

btTransform lerpPose(const btTransform& from, const btTransform& to, float t) {
    btTransform out;
    out.setOrigin(from.getOrigin().lerp(to.getOrigin(), t));
    out.setRotation(from.getRotation().slerp(to.getRotation(), t));
    return out;
}

float damping(float perSecond) { return 1.0f - std::exp(-std::max(0.0f, perSecond)); }

float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Is the point (in the shape's own space) in or on the shape?
bool shapeContains(const btCollisionShape& shape, const btVector3& p) {
    switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        return std::fabs(p.x()) <= h.x() + kOnSurface && std::fabs(p.y()) <= h.y() + kOnSurface &&
               std::fabs(p.z()) <= h.z() + kOnSurface;
    }
    case SPHERE_SHAPE_PROXYTYPE:
        return p.length() <= static_cast<const btSphereShape&>(shape).getRadius() + kOnSurface;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(shape);
        int axis = c.getUpAxis();
        btVector3 q(0, 0, 0);  // the closest point of the capsule's core segment
        q[axis] = std::clamp(p[axis], -c.getHalfHeight(), c.getHalfHeight());
        return (p - q).length() <= c.getRadius() + kOnSurface;
    }
    default:
        return false;
    }
}

// Bullet's user index of a settled body.
constexpr int kSettledMark = 1;

// Bullet's dispatcher, except that a trigger that has not moved learns
// nothing new from a body that cannot move (asleep, settled or fixed): the
// pair is skipped and listed, and keeps the state it had.
class Dispatcher : public btCollisionDispatcher {
public:
    using Skipped = std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>>;
    Dispatcher(btCollisionConfiguration* config, Skipped* skipped, const int64_t* step)
        : btCollisionDispatcher(config), m_skipped(skipped), m_step(step) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        const btCollisionObject* trigger = isTrigger(a) ? a : isTrigger(b) ? b : nullptr;
        const btCollisionObject* other = trigger == a ? b : a;
        if (trigger && !isTrigger(other) && !other->isActive() && trigger->getUserIndex2() != int(*m_step)) {
            // (A settled body's volumes are kept aside by the physics.)
            if (other->getUserIndex() != kSettledMark) m_skipped->emplace_back(trigger, other);
            return false;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }

private:
    static bool isTrigger(const btCollisionObject* o) {
        return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    }
    Skipped* m_skipped;
    const int64_t* m_step;
};

// Calls `found` with each collision object whose bounding box meets [lo, hi].
template <class F>
void eachInBox(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi, F&& found) {
    struct Callback : btBroadphaseAabbCallback {
        F* found;
        bool process(const btBroadphaseProxy* proxy) override {
            (*found)(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } callback;
    callback.found = &found;
    broadphase.aabbTest(lo, hi, callback);
}

}  // namespace

struct Physics::Body {
    enum Kind { Static, Kinematic, Dynamic, Trigger };
    Record* record = nullptr;
    Kind kind = Static;
    bool moved = false;  // a static collider that has been moved: Bullet sees it as kinematic
    int group = 0, mask = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btRigidBody> body;
    btTransform offset = btTransform::getIdentity();  // body pose = object pose * offset
    btTransform written = btTransform::getIdentity();
    std::vector<uint32_t> slots;  // one per collider, index = compound child
    std::vector<Collider*> colliders;
    std::vector<Collider::ShapeKey> keys;
    Vec3 scale{1, 1, 1};
    float friction = 0, restitution = 0;
    Rigidbody* rigidbody = nullptr;  // dynamic and kinematic bodies
    float mass = 0, drag = -1, angularDrag = -1;
    bool useGravity = true, freezeRotation = false, ccd = false, canSleep = true;
    bool hasTarget = false;
    btTransform target;
    // Settling (dynamic bodies).
    bool canSettle = false;
    bool settled = false;
    float restSeconds = 0;  // below the thresholds without a break
    int64_t candidateAt = -1, blockedAt = -1;

    uint32_t slotAt(int childIndex) const {
        if (slots.size() == 1 || childIndex < 0) return slots.front();
        return slots[std::min<size_t>(size_t(childIndex), slots.size() - 1)];
    }
    bool contains(const btVector3& worldPoint) const {
        const btTransform& w = body->getWorldTransform();
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return shapeContains(*shape, w.invXform(worldPoint));
        const auto& compound = static_cast<const btCompoundShape&>(*shape);
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            if (shapeContains(*compound.getChildShape(i), (w * compound.getChildTransform(i)).invXform(worldPoint)))
                return true;
        return false;
    }
};

struct Physics::Record {
    std::weak_ptr<GameObject> object;
    GameObject* raw = nullptr;
    std::unique_ptr<Body> solid;
    std::vector<std::unique_ptr<Body>> triggers;
    bool dirty = true;
    bool dead = false;
    uint64_t seenVersion = 0;
    bool hasSavedVelocity = false;
    btVector3 savedLinear{0, 0, 0}, savedAngular{0, 0, 0};
};

// ---------------------------------------------------------------- set-up

namespace {

// Bullet's default pools hold 4096 contact manifolds and 4096 collision
// algorithms, allocated and cleared up front: about 4 MB and a fifth of a
// headless run's start-up. A level has at most a few hundred touching pairs;
// past the pool Bullet allocates each one on the heap, so a bigger scene only
// costs an allocation per extra pair.
btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

}  // namespace

Physics::Physics()
    : m_config(std::make_unique<btDefaultCollisionConfiguration>(collisionPools())),
      m_dispatcher(std::make_unique<Dispatcher>(m_config.get(), &m_skippedObjects, &m_steps)),
      m_broadphase(std::make_unique<btDbvtBroadphase>()),
      m_solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      m_world(std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                                        m_config.get())) {
    m_world->setGravity(bt(m_gravity));
    m_world->getSolverInfo().m_numIterations = 10;
    // Only bodies that may move get their boxes recomputed each step: a
    // fixed collider, a settled or a sleeping body keeps its box. Whatever we
    // move ourselves is awake (movers never sleep) or updated at once.
    m_world->setForceUpdateAllAabbs(false);
}

Physics::~Physics() {
    m_tearingDown = true;
    for (auto& record : m_records) destroyBodies(*record);
}

Physics& Physics::install(World& world) {
    auto physics = std::make_unique<Physics>();
    Physics& ref = *physics;
    world.setPhysics(std::move(physics));
    ref.adopt(world);
    return ref;
}

Physics* Physics::of(const World& world) { return dynamic_cast<Physics*>(world.physics()); }

void Physics::setGravity(const Vec3& g) {
    m_gravity = g;
    wakeAll();
    m_world->setGravity(bt(g));
    for (auto& record : m_records)
        if (record->solid && record->solid->kind == Body::Dynamic && !record->solid->useGravity)
            record->solid->body->setGravity(btVector3(0, 0, 0));
}

void Physics::adopt(World& world) {
    if (m_owner == &world) return;
    m_owner = &world;
    for (GameObject* object : world.objects())
        if (object->getComponent<Collider>() || object->getComponent<Rigidbody>()) recordFor(*object).dirty = true;
}

Physics::Record& Physics::recordFor(GameObject& object) {
    auto it = m_byObject.find(&object);
    if (it != m_byObject.end()) {
        auto held = it->second->object.lock();
        if (held.get() == &object && !object.isDestroyed() && !it->second->dead) return *it->second;
        // A record of an object that is gone, whose memory now holds another.
        destroyBodies(*it->second);
        it->second->dead = true;
        m_recordsDirty = true;
        m_byObject.erase(it);
    }
    auto record = std::make_unique<Record>();
    record->object = object.sharedFromThis();
    record->raw = &object;
    Record& ref = *record;
    m_records.push_back(std::move(record));
    m_byObject[&object] = &ref;
    return ref;
}

void Physics::objectChanged(GameObject& object) {
    adopt(object.world());
    recordFor(object).dirty = true;
}

void Physics::componentLeaving(Component& component) {
    auto it = m_byObject.find(&component.gameObject());
    if (it == m_byObject.end()) return;
    destroyBodies(*it->second);
    it->second->dirty = true;
}

void Physics::clear() {
    m_tearingDown = true;  // what rests on a body that leaves here leaves too
    for (auto& record : m_records) {
        auto object = record->object.lock();
        if (object && !object->isDestroyed() && object->keptAcrossLoads()) continue;
        destroyBodies(*record);
        record->dirty = true;
    }
    m_tearingDown = false;
}

// ---------------------------------------------------------------- bodies

void Physics::destroyBodies(Record& record) {
    auto destroy = [&](std::unique_ptr<Body>& body) {
        if (!body) return;
        if (body->kind == Body::Dynamic) {
            record.hasSavedVelocity = true;
            record.savedLinear = body->body->getLinearVelocity();
            record.savedAngular = body->body->getAngularVelocity();
        }
        btVector3 lo, hi;
        body->body->getAabb(lo, hi);
        removeFromWorld(*body);
        if (body->rigidbody && body->kind != Body::Trigger) {
            body->rigidbody->m_body = nullptr;
            body->rigidbody->m_settled = false;
        }
        if (body->settled) --m_settledCount;
        for (auto* list : {&m_movers, &m_settling, &m_targets, &m_stepMovers})
            list->erase(std::remove(list->begin(), list->end(), body.get()), list->end());
        forgetSlots(body->slots);
        for (uint32_t id : body->slots) m_slots.erase(id);
        bool held = body->kind != Body::Trigger && !m_tearingDown;
        body.reset();
        // What rested on it falls now.
        if (held) wakeAround(lo, hi);
    };
    destroy(record.solid);
    for (auto& trigger : record.triggers) destroy(trigger);
    record.triggers.clear();
}

void Physics::rebuild(Record& record) {
    destroyBodies(record);
    record.dirty = false;
    auto object = record.object.lock();
    if (!object || object->isDestroyed()) {
        record.dead = true;
        m_recordsDirty = true;
        return;
    }
    std::vector<Collider*> solid, triggers;
    for (Collider* c : object->getComponents<Collider>()) {
        if (!c->isActiveAndEnabled()) continue;
        (c->isTrigger ? triggers : solid).push_back(c);
    }
    Rigidbody* rigidbody = object->getComponent<Rigidbody>();
    if (solid.empty() && triggers.empty() && !rigidbody) {
        record.dead = true;
        m_recordsDirty = true;
        return;
    }
    if (!object->activeInHierarchy()) {
        record.hasSavedVelocity = false;
        return;
    }
    if (!solid.empty()) record.solid = buildBody(record, solid, rigidbody, false);
    for (Collider* t : triggers) record.triggers.push_back(buildBody(record, {t}, rigidbody, true));
    record.seenVersion = object->transform().hierarchyVersion();
    record.hasSavedVelocity = false;
}

std::unique_ptr<Physics::Body> Physics::buildBody(Record& record, const std::vector<Collider*>& colliders,
                                                  Rigidbody* rigidbody, bool trigger) {
    GameObject& object = *record.raw;
    auto body = std::make_unique<Body>();
    body->record = &record;
    body->scale = object.transform().lossyScale();
    const Vec3& s = body->scale;

    auto makeShape = [&](Collider* c, btVector3& offset) -> std::unique_ptr<btCollisionShape> {
        Collider::ShapeKey key = c->shapeKey();
        offset = btVector3(key.center.x * s.x, key.center.y * s.y, key.center.z * s.z);
        if (key.type == Collider::Shape::Box) {
            btVector3 half(std::fabs(key.a.x * s.x) / 2, std::fabs(key.a.y * s.y) / 2, std::fabs(key.a.z * s.z) / 2);
            half.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
            auto box = std::make_unique<btBoxShape>(half);
            // Bullet rounds a box by its margin inside the given size; keep
            // thin walls from turning inside out.
            float margin = std::min(0.04f, 0.5f * float(half[half.minAxis()]));
            box->setMargin(margin);
            return box;
        }
        if (key.type == Collider::Shape::Sphere) return std::make_unique<btSphereShape>(std::max(1e-4f, key.r * maxAbs(s)));
        int axis = std::clamp(key.axis, 0, 2);
        float axisScale = std::fabs(axis == 0 ? s.x : axis == 1 ? s.y : s.z);
        float across = axis == 0 ? std::max(std::fabs(s.y), std::fabs(s.z))
                       : axis == 1 ? std::max(std::fabs(s.x), std::fabs(s.z))
                                   : std::max(std::fabs(s.x), std::fabs(s.y));
        float r = std::max(1e-4f, key.r * across);
        float cylinder = std::max(0.0f, key.h * axisScale - 2 * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
    };

    if (colliders.size() == 1) {
        btVector3 offset;
        body->shape = makeShape(colliders[0], offset);
        body->offset = btTransform(btQuaternion::getIdentity(), offset);
    } else {
        auto compound = std::make_unique<btCompoundShape>();
        for (Collider* c : colliders) {
            btVector3 offset;
            body->children.push_back(makeShape(c, offset));
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), offset), body->children.back().get());
        }
        body->shape = std::move(compound);
    }

    if (trigger) body->kind = Body::Trigger;
    else if (rigidbody) body->kind = rigidbody->isKinematic ? Body::Kinematic : Body::Dynamic;
    else body->kind = Body::Static;

    float mass = 0;
    btVector3 inertia(0, 0, 0);
    if (body->kind == Body::Dynamic) {
        mass = std::max(kMinMass, rigidbody->mass);
        body->shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body->shape.get(), inertia);
    info.m_startWorldTransform = poseOf(object.transform()) * body->offset;
    info.m_friction = colliders[0]->friction;
    info.m_restitution = colliders[0]->restitution;
    body->body = std::make_unique<btRigidBody>(info);
    body->written = info.m_startWorldTransform;
    body->friction = colliders[0]->friction;
    body->restitution = colliders[0]->restitution;
    body->body->setUserPointer(body.get());

    switch (body->kind) {
    case Body::Dynamic:
        body->group = kGroupDynamic;
        body->mask = btBroadphaseProxy::AllFilter;
        break;
    case Body::Kinematic:
        body->group = kGroupKinematic;
        body->mask = kGroupDynamic | kGroupTrigger;
        break;
    case Body::Static:
        body->group = kGroupStatic;
        body->mask = kGroupDynamic | kGroupTrigger;
        break;
    case Body::Trigger:
        body->group = kGroupTrigger;
        body->mask = kGroupDynamic | kGroupKinematic | (rigidbody ? kGroupStatic : 0);
        break;
    }
    if (body->kind == Body::Kinematic || body->kind == Body::Trigger) {
        int flags = body->body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (body->kind == Body::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->body->setCollisionFlags(flags);
        // Awake for good: a sleeping trigger would miss resting bodies.
        body->body->forceActivationState(DISABLE_DEACTIVATION);
        body->body->setUserIndex2(int(m_steps));  // new here: looks at what rests in it
    }

    for (Collider* c : colliders) {
        uint32_t id = m_nextSlot++;
        body->slots.push_back(id);
        body->colliders.push_back(c);
        body->keys.push_back(c->shapeKey());
        m_slots[id] = SlotInfo{c->sharedFromThis(), object.sharedFromThis(), c, trigger, body.get()};
    }

    if (body->kind == Body::Dynamic || body->kind == Body::Kinematic) {
        body->rigidbody = rigidbody;
        if (!trigger) rigidbody->m_body = body->body.get();
    }
    if (body->kind == Body::Dynamic) {
        applyBodyParams(*body);
        if (record.hasSavedVelocity) {
            body->body->setLinearVelocity(record.savedLinear);
            body->body->setAngularVelocity(record.savedAngular);
        } else {
            body->body->setLinearVelocity(bt(rigidbody->m_pendingVelocity));
            body->body->setAngularVelocity(bt(rigidbody->m_pendingAngular));
        }
    }
    addToWorld(*body);
    return body;
}

void Physics::addToWorld(Body& body) { m_world->addRigidBody(body.body.get(), body.group, body.mask); }

void Physics::removeFromWorld(Body& body) { m_world->removeRigidBody(body.body.get()); }

// Rigidbody and material values that change in place.
void Physics::applyBodyParams(Body& body) {
    btRigidBody& b = *body.body;
    if (body.friction != body.colliders[0]->friction || body.restitution != body.colliders[0]->restitution) {
        body.friction = body.colliders[0]->friction;
        body.restitution = body.colliders[0]->restitution;
        b.setFriction(body.friction);
        b.setRestitution(body.restitution);
    }
    if (body.kind != Body::Dynamic) return;
    Rigidbody& rb = *body.rigidbody;
    float mass = std::max(kMinMass, rb.mass);
    if (mass != body.mass) {
        // Bullet needs the body out of the world while its mass changes.
        bool inWorld = b.isInWorld();
        if (inWorld) m_world->removeRigidBody(&b);
        btVector3 inertia;
        body.shape->calculateLocalInertia(mass, inertia);
        b.setMassProps(mass, inertia);
        b.updateInertiaTensor();
        body.mass = mass;
        if (inWorld) {
            m_world->addRigidBody(&b, body.group, body.mask);
            b.activate(true);
        }
    }
    if (rb.useGravity != body.useGravity) {
        body.useGravity = rb.useGravity;
        if (rb.useGravity) {
            b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(bt(m_gravity));
        } else {
            b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(btVector3(0, 0, 0));
        }
        b.activate(true);
    }
    if (rb.drag != body.drag || rb.angularDrag != body.angularDrag) {
        body.drag = rb.drag;
        body.angularDrag = rb.angularDrag;
        b.setDamping(damping(rb.drag), damping(rb.angularDrag));
    }
    if (rb.freezeRotation != body.freezeRotation) {
        body.freezeRotation = rb.freezeRotation;
        b.setAngularFactor(rb.freezeRotation ? 0.0f : 1.0f);
        if (rb.freezeRotation) b.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (rb.continuousCollision != body.ccd) {
        body.ccd = rb.continuousCollision;
        btVector3 lo, hi;
        body.shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 extent = hi - lo;
        float r = 0.5f * float(extent[extent.minAxis()]);
        b.setCcdMotionThreshold(body.ccd ? 0.5f * r : 0.0f);
        b.setCcdSweptSphereRadius(body.ccd ? 0.6f * r : 0.0f);
    }
    if (rb.canSleep != body.canSleep) {
        body.canSleep = rb.canSleep;
        b.forceActivationState(rb.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        b.activate(true);
    }
    body.canSettle = rb.canSettle;
}

// Would applyBodyParams change anything?
bool Physics::bodyParamsDiffer(const Body& body) const {
    const Rigidbody& rb = *body.rigidbody;
    return body.friction != body.colliders[0]->friction || body.restitution != body.colliders[0]->restitution ||
           std::max(kMinMass, rb.mass) != body.mass || rb.useGravity != body.useGravity || rb.drag != body.drag ||
           rb.angularDrag != body.angularDrag || rb.freezeRotation != body.freezeRotation ||
           rb.continuousCollision != body.ccd || rb.canSleep != body.canSleep || rb.canSettle != body.canSettle;
}

bool Physics::paramsChanged(Record& record) const {
    auto differs = [](const Body& body) {
        for (size_t i = 0; i < body.colliders.size(); ++i)
            if (!(body.colliders[i]->shapeKey() == body.keys[i])) return true;
        return false;
    };
    if (record.solid) {
        if (differs(*record.solid)) return true;
        const Body& s = *record.solid;
        if (s.rigidbody && s.rigidbody->isKinematic != (s.kind == Body::Kinematic)) return true;
    }
    for (auto& t : record.triggers)
        if (differs(*t)) return true;
    return false;
}

// ---------------------------------------------------------------- sync

void Physics::sync() {
    if (m_owner == nullptr) return;
    m_targets.clear();
    m_followers = false;
    for (size_t i = 0; i < m_records.size(); ++i) syncRecord(*m_records[i], 0);
    eraseDeadRecords();
}

void Physics::eraseDeadRecords() {
    if (m_recordsDirty) {
        m_recordsDirty = false;
        for (auto& record : m_records)
            if (record->dead) {
                auto it = m_byObject.find(record->raw);
                if (it != m_byObject.end() && it->second == record.get()) m_byObject.erase(it);
            }
        m_records.erase(std::remove_if(m_records.begin(), m_records.end(), [](auto& r) { return r->dead; }),
                        m_records.end());
    }
}

// remainingSteps > 0: a move of a static or kinematic collider is spread over
// that many steps; 0: a query wants the colliders where their transforms are.
void Physics::syncRecord(Record& record, int remainingSteps) {
    syncBodies(record, remainingSteps);
    if (record.dead || (!record.solid && record.triggers.empty())) return;
    const Transform& transform = record.raw->transform();
    if (transform.parent() && !(record.solid && record.solid->kind == Body::Dynamic))
        m_followers = m_followers || followsDynamic(transform);
}

void Physics::syncBodies(Record& record, int remainingSteps) {
    if (record.dead) return;
    if (record.dirty || paramsChanged(record)) {
        rebuild(record);
        return;
    }
    if (!record.solid && record.triggers.empty()) return;
    Transform& transform = record.raw->transform();
    uint64_t version = transform.hierarchyVersion();
    if (version != record.seenVersion) {
        record.seenVersion = version;
        const Body* any = record.solid ? record.solid.get() : record.triggers.front().get();
        if (!(transform.lossyScale() == any->scale)) {
            rebuild(record);
            return;
        }
        btTransform pose = poseOf(transform);
        auto retarget = [&](Body& body) {
            if (body.kind == Body::Dynamic) {
                if (body.settled) unsettle(body);
                m_movers.push_back(&body);  // may land on settled bodies
                btTransform p = pose * body.offset;
                body.body->setWorldTransform(p);
                body.body->setInterpolationWorldTransform(p);
                body.body->activate(true);
                body.written = p;
                m_world->updateSingleAabb(body.body.get());
                return;
            }
            if (body.kind == Body::Static && !body.moved) {
                // From now on it moves: Bullet needs it kinematic and awake,
                // which only takes on re-adding.
                removeFromWorld(body);
                body.moved = true;
                body.body->setCollisionFlags((body.body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                             btCollisionObject::CF_KINEMATIC_OBJECT);
                body.body->forceActivationState(DISABLE_DEACTIVATION);
                addToWorld(body);
            }
            body.target = pose * body.offset;
            body.hasTarget = true;
            body.body->setUserIndex2(int(m_steps));
        };
        if (record.solid) retarget(*record.solid);
        for (auto& t : record.triggers) retarget(*t);
    }
    auto approach = [&](Body& body) {
        if (body.kind != Body::Dynamic) applyBodyParams(body);
        if (!body.hasTarget) return;
        moveTowardsTarget(body, remainingSteps);
        if (body.hasTarget) m_targets.push_back(&body);
    };
    if (record.solid) {
        Body& solid = *record.solid;
        if (solid.kind != Body::Dynamic) approach(solid);
        else if (!solid.settled) applyBodyParams(solid);
        else if (bodyParamsDiffer(solid)) {
            unsettle(solid);
            applyBodyParams(solid);
        }
    }
    for (auto& t : record.triggers) approach(*t);
}

// Is an ancestor a dynamic body? Then this collider moves with every step.
bool Physics::followsDynamic(const Transform& transform) const {
    for (Transform* p = transform.parent(); p; p = p->parent()) {
        auto it = m_byObject.find(&p->gameObject());
        if (it != m_byObject.end() && it->second->solid && it->second->solid->kind == Body::Dynamic) return true;
    }
    return false;
}

void Physics::moveTowardsTarget(Body& body, int remainingSteps) {
    if (remainingSteps <= 0) {
        body.body->setWorldTransform(body.target);
        body.body->setUserIndex2(int(m_steps));
        if (body.kind != Body::Trigger) m_stepMovers.push_back(&body);
        m_world->updateSingleAabb(body.body.get());
        return;
    }
    // The interpolation transform is where the body ended the last step;
    // Bullet derives the kinematic velocity from it.
    btTransform next = remainingSteps == 1
                           ? body.target
                           : lerpPose(body.body->getInterpolationWorldTransform(), body.target, 1.0f / remainingSteps);
    body.body->setWorldTransform(next);
    body.body->setUserIndex2(int(m_steps));
    if (body.kind != Body::Trigger) m_stepMovers.push_back(&body);
    if (remainingSteps == 1) body.hasTarget = false;
}

// ---------------------------------------------------------------- step

void Physics::simulate(World& world, float frameSeconds) {
    adopt(world);
    double step = fixedTimeStep;
    m_accumulator += std::max(0.0f, frameSeconds);
    // A frame of exactly two steps must not become one and three by rounding.
    int steps = int(std::floor(m_accumulator / step + 1e-4));
    if (steps > maxSubSteps) {
        steps = maxSubSteps;
        m_accumulator = 0;
    } else {
        m_accumulator = std::max(0.0, m_accumulator - steps * step);
    }
    if (steps == 0) sync();
    // Between two steps of a frame only our own code runs unless a callback
    // was delivered: then nothing but the movers' next positions can have
    // changed, and the full comparison of every collider is skipped (unless
    // a collider rides on a dynamic body and has to follow it).
    bool userCodeRan = true;
    for (int i = 0; i < steps; ++i) {
        if (userCodeRan || m_followers) {
            m_targets.clear();
            m_followers = false;
            for (size_t r = 0; r < m_records.size(); ++r) syncRecord(*m_records[r], steps - i);
            eraseDeadRecords();
        } else {
            for (Body* body : m_targets) moveTowardsTarget(*body, steps - i);
            m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(), [](Body* b) { return !b->hasTarget; }),
                            m_targets.end());
        }
        wakeMovers();
        m_skippedObjects.clear();
        m_world->stepSimulation(btScalar(step), 0, btScalar(step));
        ++m_steps;
        writeBack();
        collectPairs();
        for (Body* body : m_settling)
            if (body->blockedAt != m_steps) settle(*body);
        m_settling.clear();
        userCodeRan = deliver();
    }
}

void Physics::writeBack() {
    m_movers.clear();
    const float step = fixedTimeStep;
    const float speed2 = settleSpeed * settleSpeed, spin2 = settleSpin * settleSpin;
    for (auto& record : m_records) {
        Body* body = record->solid.get();
        if (!body || body->kind != Body::Dynamic || body->settled) continue;
        // At rest, moving (then it may wake settled bodies in its way) or
        // ready to settle.
        const btRigidBody& b = *body->body;
        if (!b.isActive() ||
            (b.getLinearVelocity().length2() < speed2 && b.getAngularVelocity().length2() < spin2)) {
            body->restSeconds += step;
            if (body->canSettle && body->restSeconds >= settleSeconds) {
                body->candidateAt = m_steps;
                m_settling.push_back(body);
            }
        } else {
            body->restSeconds = 0;
            m_movers.push_back(body);
        }
        const btTransform& w = body->body->getWorldTransform();
        if (samePose(w, body->written)) continue;
        body->written = w;
        btTransform pose = w * body->offset.inverse();
        Transform& t = record->raw->transform();
        t.setPosition(fromBt(pose.getOrigin()));
        t.setRotation(fromBt(pose.getRotation()));
        record->seenVersion = t.hierarchyVersion();
        for (auto& trigger : record->triggers) {
            btTransform p = pose * trigger->offset;
            trigger->body->setWorldTransform(p);
            trigger->body->setInterpolationWorldTransform(p);
            trigger->body->setUserIndex2(int(m_steps));
            trigger->hasTarget = false;
        }
    }
}

void Physics::collectPairs() {
    m_contactsNow.clear();
    m_overlapsNow.clear();
    m_triggerManifolds.clear();
    int count = m_dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = m_dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        auto* b0 = static_cast<Body*>(m->getBody0()->getUserPointer());
        auto* b1 = static_cast<Body*>(m->getBody1()->getUserPointer());
        if (!b0 || !b1 || b0->record == b1->record) continue;
        bool t0 = b0->kind == Body::Trigger, t1 = b1->kind == Body::Trigger;
        if (t0 && t1) continue;
        // Pairs kept aside: a settled body reports nothing.
        if ((t0 && b1->settled) || (t1 && b0->settled)) continue;
        if ((b0->settled || b1->settled) && frozenSide(*b0) && frozenSide(*b1)) continue;
        if (!t0 && !t1 && (b0->candidateAt == m_steps || b1->candidateAt == m_steps)) {
            // A body settles only when all it touches rests too.
            for (int k = 0; k < points; ++k)
                if (m->getContactPoint(k).getDistance() <= kContactHold) {
                    if (b0->candidateAt == m_steps && !calm(*b1)) b0->blockedAt = m_steps;
                    if (b1->candidateAt == m_steps && !calm(*b0)) b1->blockedAt = m_steps;
                    break;
                }
        }
        std::vector<Pair>& out = (t0 || t1) ? m_overlapsNow : m_contactsNow;
        if (t0 || t1) m_triggerManifolds.push_back(m);
        auto push = [&](int k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            uint32_t s0 = b0->slotAt(p.m_index0), s1 = b1->slotAt(p.m_index1);
            bool lowIs0 = s0 < s1;
            uint64_t key = lowIs0 ? (uint64_t(s0) << 32) | s1 : (uint64_t(s1) << 32) | s0;
            out.push_back(Pair{key, float(p.getDistance()), m, k, lowIs0, 0, {}, {}});
        };
        if (b0->slots.size() == 1 && b1->slots.size() == 1) {
            int deepest = 0;
            for (int k = 1; k < points; ++k)
                if (m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = k;
            push(deepest);
        } else {
            for (int k = 0; k < points; ++k) push(k);
        }
    }
    // One entry per pair (several manifolds or compound children), the deepest.
    auto merge = [](std::vector<Pair>& pairs) {
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return a.key != b.key ? a.key < b.key : a.depth < b.depth;
        });
        pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.key == b.key; }),
                    pairs.end());
    };
    carrySkippedOverlaps();
    merge(m_contactsNow);
    merge(m_overlapsNow);
    auto apart = [&](const Pair& p) {
        if (p.depth <= 0) return false;
        if (p.depth > kContactHold) return true;
        return !std::binary_search(m_contacts.begin(), m_contacts.end(), p);
    };
    m_contactsNow.erase(std::remove_if(m_contactsNow.begin(), m_contactsNow.end(), apart), m_contactsNow.end());
    m_overlapsNow.erase(
        std::remove_if(m_overlapsNow.begin(), m_overlapsNow.end(), [](const Pair& p) { return p.depth >= 0; }),
        m_overlapsNow.end());

    m_contactEnters.clear();
    m_overlapEnters.clear();
    m_overlapExits.clear();
    std::set_difference(m_contactsNow.begin(), m_contactsNow.end(), m_contacts.begin(), m_contacts.end(),
                        std::back_inserter(m_contactEnters));
    if (!m_frozenContacts.empty())
        m_contactEnters.erase(std::remove_if(m_contactEnters.begin(), m_contactEnters.end(),
                                             [&](const Pair& p) {
                                                 return std::binary_search(m_frozenContacts.begin(),
                                                                           m_frozenContacts.end(), p);
                                             }),
                              m_contactEnters.end());
    // A touching pair that vanishes for a step or two is still touching:
    // Bullet drops and re-creates the manifold of a compound's child that
    // rests exactly on a surface.
    m_carried.clear();
    std::set_difference(m_contacts.begin(), m_contacts.end(), m_contactsNow.begin(), m_contactsNow.end(),
                        std::back_inserter(m_carried));
    for (Pair& p : m_carried) ++p.missed;
    m_carried.erase(std::remove_if(m_carried.begin(), m_carried.end(),
                                   [](const Pair& p) { return p.missed > kContactGrace; }),
                    m_carried.end());
    if (!m_carried.empty()) {
        size_t middle = m_contactsNow.size();
        m_contactsNow.insert(m_contactsNow.end(), m_carried.begin(), m_carried.end());
        std::inplace_merge(m_contactsNow.begin(), m_contactsNow.begin() + long(middle), m_contactsNow.end());
    }
    std::set_difference(m_overlapsNow.begin(), m_overlapsNow.end(), m_overlaps.begin(), m_overlaps.end(),
                        std::back_inserter(m_overlapEnters));
    std::set_difference(m_overlaps.begin(), m_overlaps.end(), m_overlapsNow.begin(), m_overlapsNow.end(),
                        std::back_inserter(m_overlapExits));
    m_contacts.swap(m_contactsNow);
    m_overlaps.swap(m_overlapsNow);

    for (Pair& p : m_contactEnters) {
        const btManifoldPoint& point = p.manifold->getContactPoint(p.point);
        p.at = fromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 towards body 0.
        Vec3 n = fromBt(point.m_normalWorldOnB);
        p.normal = p.lowIsBody0 ? n : -n;
    }

    // A trigger's manifold points are not needed by the solver, and kept from
    // step to step their distances go stale: a point found while a body was
    // in the upper half of a volume still reads deep inside after the body
    // has left through the bottom. Emptied after every step, the manifold
    // holds only what the next step's narrow phase finds.
    for (btPersistentManifold* m : m_triggerManifolds) m->clearManifold();
}

void Physics::forgetSlots(const std::vector<uint32_t>& ids) {
    auto uses = [&](const Pair& p) {
        for (uint32_t id : ids)
            if (uint32_t(p.key >> 32) == id || uint32_t(p.key) == id) return true;
        return false;
    };
    for (auto* pairs : {&m_contacts, &m_overlaps, &m_frozenContacts, &m_frozenOverlaps})
        pairs->erase(std::remove_if(pairs->begin(), pairs->end(), uses), pairs->end());
}

// ---------------------------------------------------------------- settling

// Pairs of a trigger and a body that Bullet skipped (neither moved) stay as
// they were: inside stays inside.
void Physics::carrySkippedOverlaps() {
    for (auto [triggerObject, otherObject] : m_skippedObjects) {
        auto* trigger = static_cast<const Body*>(triggerObject->getUserPointer());
        auto* other = static_cast<const Body*>(otherObject->getUserPointer());
        if (!trigger || !other || trigger->record == other->record) continue;
        for (uint32_t s : other->slots) {
            uint32_t t = trigger->slots.front();
            Pair probe{};
            probe.key = t < s ? (uint64_t(t) << 32) | s : (uint64_t(s) << 32) | t;
            auto it = std::lower_bound(m_overlaps.begin(), m_overlaps.end(), probe);
            if (it != m_overlaps.end() && it->key == probe.key) m_overlapsNow.push_back(*it);
        }
    }
}

// Settled, or a collider that has never moved: a pair of two such (one of
// them settled) is kept aside while it lasts.
bool Physics::frozenSide(const Body& body) { return body.settled || (body.kind == Body::Static && !body.moved); }

// May a body that touches this one settle?
bool Physics::calm(const Body& body) const {
    switch (body.kind) {
    case Body::Static: return !body.moved || body.body->getUserIndex2() < int(m_steps) - 1;
    case Body::Kinematic: return body.body->getUserIndex2() < int(m_steps) - 1;
    case Body::Dynamic: return body.settled || body.restSeconds >= settleSeconds;
    case Body::Trigger: return true;
    }
    return true;
}

void Physics::settle(Body& body) {
    // A fixed shape in place. It stays in the world as it is, so its contact
    // manifolds, and what the solver has learnt in them, outlive the settling:
    // when it comes back, it rests exactly as before.
    btRigidBody& b = *body.body;
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setMassProps(0, btVector3(0, 0, 0));  // also flags it static
    b.updateInertiaTensor();
    b.setInterpolationWorldTransform(b.getWorldTransform());
    b.forceActivationState(ISLAND_SLEEPING);
    b.setUserIndex(kSettledMark);
    body.settled = true;
    body.rigidbody->m_settled = true;
    ++m_settledCount;

    // Its pairs with what cannot move either, and the volumes it sits in,
    // are kept aside as they are.
    auto mine = [&](uint32_t id) { return std::find(body.slots.begin(), body.slots.end(), id) != body.slots.end(); };
    auto freeze = [&](std::vector<Pair>& live, std::vector<Pair>& frozen, bool contacts) {
        size_t before = frozen.size();
        auto keep = std::stable_partition(live.begin(), live.end(), [&](const Pair& p) {
            uint32_t low = uint32_t(p.key >> 32), high = uint32_t(p.key);
            if (!mine(low) && !mine(high)) return true;
            if (!contacts) return false;
            const SlotInfo* other = slot(mine(low) ? high : low);
            return !(other == nullptr || other->body == nullptr || frozenSide(*other->body));
        });
        frozen.insert(frozen.end(), keep, live.end());
        live.erase(keep, live.end());
        if (frozen.size() != before) std::sort(frozen.begin(), frozen.end());
    };
    freeze(m_contacts, m_frozenContacts, true);
    freeze(m_overlaps, m_frozenOverlaps, false);
}

void Physics::unsettle(Body& body) {
    btRigidBody& b = *body.body;
    btVector3 inertia;
    body.shape->calculateLocalInertia(body.mass, inertia);
    b.setMassProps(body.mass, inertia);
    b.updateInertiaTensor();
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setInterpolationWorldTransform(b.getWorldTransform());
    b.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    b.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b.forceActivationState(body.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    b.setDeactivationTime(0);
    b.setUserIndex(-1);
    body.settled = false;
    body.restSeconds = 0;
    body.rigidbody->m_settled = false;
    --m_settledCount;

    // Its kept pairs go on from where they were.
    auto mine = [&](uint32_t id) { return std::find(body.slots.begin(), body.slots.end(), id) != body.slots.end(); };
    auto thaw = [&](std::vector<Pair>& frozen, std::vector<Pair>& live) {
        auto moved = std::stable_partition(frozen.begin(), frozen.end(), [&](const Pair& p) {
            return !mine(uint32_t(p.key >> 32)) && !mine(uint32_t(p.key));
        });
        if (moved == frozen.end()) return;
        for (auto it = moved; it != frozen.end(); ++it) it->missed = 0;
        live.insert(live.end(), moved, frozen.end());
        frozen.erase(moved, frozen.end());
        std::sort(live.begin(), live.end());
    };
    thaw(m_frozenContacts, m_contacts);
    thaw(m_frozenOverlaps, m_overlaps);
}

void Physics::bringBack(Rigidbody& rigidbody) {
    auto it = m_byObject.find(&rigidbody.gameObject());
    if (it == m_byObject.end()) return;
    Body* body = it->second->solid.get();
    if (body && body->settled) unsettle(*body);
}

// Settled bodies whose boxes meet [lo, hi] come back.
void Physics::wakeAround(const btVector3& lo, const btVector3& hi) {
    m_waking.clear();
    eachInBox(*m_broadphase, lo, hi, [&](btCollisionObject* object) {
        auto* body = static_cast<Body*>(object->getUserPointer());
        if (body && body->settled) m_waking.push_back(body);
    });
    for (Body* body : m_waking)
        if (body->settled) unsettle(*body);
    m_waking.clear();
}

void Physics::wakeAll() {
    for (auto& record : m_records)
        if (record->solid && record->solid->settled) unsettle(*record->solid);
}

// Before a step: whatever moves brings back the settled bodies it may reach
// in this step (twice its motion of the last step, and a margin), so that it
// meets them as dynamic bodies.
void Physics::wakeMovers() {
    if (m_settledCount == 0) {
        m_stepMovers.clear();
        return;
    }
    const float step = fixedTimeStep;
    constexpr float kMargin = 0.02f;
    auto reach = [&](const btRigidBody& b, btVector3& lo, btVector3& hi) {
        b.getAabb(lo, hi);
        float radius = 0.5f * float((hi - lo).length());
        float motion = float(b.getLinearVelocity().length() + b.getAngularVelocity().length() * radius);
        btVector3 grow(1, 1, 1);
        grow *= 2 * motion * step + kMargin;
        lo -= grow;
        hi += grow;
    };
    for (size_t i = 0; i < m_movers.size(); ++i) {
        btVector3 lo, hi;
        reach(*m_movers[i]->body, lo, hi);
        wakeAround(lo, hi);
    }
    // Kinematic movers: from where they were to where they are now, and as
    // far again.
    for (Body* mover : m_stepMovers) {
        const btRigidBody& b = *mover->body;
        btVector3 lo, hi, plo, phi;
        mover->shape->getAabb(b.getWorldTransform(), lo, hi);
        mover->shape->getAabb(b.getInterpolationWorldTransform(), plo, phi);
        lo.setMin(plo);
        hi.setMax(phi);
        float motion = float((b.getWorldTransform().getOrigin() - b.getInterpolationWorldTransform().getOrigin()).length() +
                             0.5 * (hi - lo).length() *
                                 b.getWorldTransform().getRotation().angleShortestPath(
                                     b.getInterpolationWorldTransform().getRotation()));
        btVector3 grow(1, 1, 1);
        grow *= motion + kMargin;
        wakeAround(lo - grow, hi + grow);
    }
    m_stepMovers.clear();
}

const Physics::SlotInfo* Physics::slot(uint32_t id) const {
    auto it = m_slots.find(id);
    return it == m_slots.end() ? nullptr : &it->second;
}

namespace {

struct Party {
    std::shared_ptr<Component> collider;
    std::shared_ptr<GameObject> object;
    bool live() const { return collider && object && !collider->isDestroyed() && !object->isDestroyed(); }
};

// Returns whether any behaviour was called.
template <class F>
bool toBehaviours(GameObject& object, F&& call) {
    bool any = false;
    for (auto& c : object.components())
        if (dynamic_cast<Behaviour*>(c.get())) any = true;
    if (!any) return false;
    // Copy: a callback may add or destroy components.
    auto components = object.components();
    for (auto& c : components) {
        if (c->isDestroyed()) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) call(*b);
        if (object.isDestroyed()) break;
    }
    return true;
}

}  // namespace

bool Physics::deliver() {
    if (m_contactEnters.empty() && m_overlapEnters.empty() && m_overlapExits.empty()) return false;
    bool called = false;
    // Callbacks may change colliders, which edits these lists: work on copies.
    std::vector<Pair> contacts = m_contactEnters, enters = m_overlapEnters, exits = m_overlapExits;
    auto resolve = [&](uint32_t id, Party& out) {
        const SlotInfo* info = slot(id);
        if (!info) return false;
        out.collider = info->collider.lock();
        out.object = info->object.lock();
        return out.live();
    };
    for (const Pair& p : contacts) {
        Party low, high;
        if (!resolve(uint32_t(p.key >> 32), low) || !resolve(uint32_t(p.key), high)) continue;
        auto* lowCollider = static_cast<Collider*>(low.collider.get());
        auto* highCollider = static_cast<Collider*>(high.collider.get());
        Collision forLow{highCollider, high.object.get(), p.at, p.normal};
        called |= toBehaviours(*low.object, [&](Behaviour& b) { b.onCollisionEnter(forLow); });
        if (!high.live()) continue;
        Collision forHigh{lowCollider, low.object.get(), p.at, -p.normal};
        called |= toBehaviours(*high.object, [&](Behaviour& b) { b.onCollisionEnter(forHigh); });
    }
    auto triggerEvents = [&](const std::vector<Pair>& pairs, bool enter) {
        for (const Pair& p : pairs) {
            Party a, b;
            if (!resolve(uint32_t(p.key >> 32), a) || !resolve(uint32_t(p.key), b)) continue;
            auto* ca = static_cast<Collider*>(a.collider.get());
            auto* cb = static_cast<Collider*>(b.collider.get());
            called |= toBehaviours(*a.object, [&](Behaviour& x) { enter ? x.onTriggerEnter(*cb) : x.onTriggerExit(*cb); });
            if (!b.live() || !a.live()) continue;
            called |= toBehaviours(*b.object, [&](Behaviour& x) { enter ? x.onTriggerEnter(*ca) : x.onTriggerExit(*ca); });
        }
    };
    triggerEvents(enters, true);
    triggerEvents(exits, false);
    return called;
}

std::vector<Collider*> Physics::overlapping(const Collider& trigger) const {
    std::vector<Collider*> out;
    std::vector<Pair> all;
    std::merge(m_overlaps.begin(), m_overlaps.end(), m_frozenOverlaps.begin(), m_frozenOverlaps.end(),
               std::back_inserter(all));
    for (const Pair& p : all) {
        const SlotInfo* a = slot(uint32_t(p.key >> 32));
        const SlotInfo* b = slot(uint32_t(p.key));
        if (!a || !b) continue;
        if (a->raw == &trigger) out.push_back(b->raw);
        else if (b->raw == &trigger) out.push_back(a->raw);
    }
    return out;
}

// ---------------------------------------------------------------- queries

std::optional<RaycastHit> Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                                           QueryTriggerInteraction triggers, const Collider* ignore) {
    sync();
    Vec3 dir = direction.normalized();
    if (dir.lengthSquared() == 0 || !(maxDistance > 0)) return std::nullopt;
    float length = std::min(maxDistance, kMaxRayLength);
    bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                       (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            auto* body = static_cast<const Body*>(object->getUserPointer());
            if (!body) return false;
            if (body->kind == Body::Trigger && !hitTriggers) return false;
            int layer = body->record->raw->layer();
            if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) return false;
            for (Collider* c : body->colliders)
                if (c == ignore) return false;
            // The ray starts in or on this collider (inside the ball, on the
            // mirror it was reflected from): it is not what the ray hits.
            return !body->contains(m_rayFromWorld);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
            child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        bool hitTriggers = false;
        int layerMask = 0;
        const Collider* ignore = nullptr;
        int child = -1;
    };
    btVector3 from = bt(origin), to = bt(origin + dir * length);
    Callback callback(from, to);
    callback.hitTriggers = hitTriggers;
    callback.layerMask = layerMask;
    callback.ignore = ignore;
    // Bullet's default convex ray test is off by millimetres and degrees;
    // reflections need the exact one.
    callback.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    m_world->rayTest(from, to, callback);
    if (!callback.hasHit()) return std::nullopt;
    auto* body = static_cast<const Body*>(callback.m_collisionObject->getUserPointer());
    RaycastHit hit;
    hit.point = fromBt(callback.m_hitPointWorld);
    hit.normal = fromBt(callback.m_hitNormalWorld).normalized();
    hit.distance = float(callback.m_closestHitFraction) * length;
    const SlotInfo* info = slot(body->slotAt(body->slots.size() > 1 ? callback.child : -1));
    hit.collider = info ? info->raw : nullptr;
    return hit;
}

}  // namespace engine
