// The objects' bodies: one record per object with a collider or a Rigidbody,
// built into Bullet bodies from its colliders, rebuilt when a shape, a kind or
// the scale changes, and kept in step with its transform before every step
// (a moved static or kinematic collider glides there over the frame's steps,
// a dynamic body set by code is teleported).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/World.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Settling.h"

namespace engine {

namespace {

// Carries each object's colliders and Rigidbody into Bullet and keeps them matched. Hooks and
// field comparisons mark a record dirty or wake it; syncAll merges the woken records into the
// ordered walk, and syncBodies then rebuilds a record, retargets its bodies or updates values in
// place. Records that rest leave the walk again through quietDown, and dead ones are freed only
// after the walk. A body has entries in the slot table, the contact tracker, settling and the
// mover list, so it must go through destroyBodies, which clears all of them.
constexpr float kMinMass = 1e-4f;

// Broadphase groups. Static and kinematic colliders never pair with each
// other; triggers pair with bodies that have a Rigidbody.
constexpr int kGroupDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;

// Blends position linearly and rotation by slerp, so every step on the way is still a rigid pose.
btTransform lerpPose(const btTransform& from, const btTransform& to, float t) {
    btTransform out;
    out.setOrigin(from.getOrigin().lerp(to.getOrigin(), t));
    out.setRotation(from.getRotation().slerp(to.getRotation(), t));
    return out;
}

// Bullet keeps the fraction (1 - damping)^dt of a velocity, so this form makes drag k decay as
// exp(-k * dt) whatever the step length. A drag of 1 gives about 0.632, and a negative drag counts
// as 0.
float damping(float perSecond) { return 1.0f - std::exp(-std::max(0.0f, perSecond)); }

// Magnitudes are compared, so a mirrored axis cannot yield a negative radius: a scale of (-3, 1,
// 2) gives 3.
float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

}  // namespace

// Cheap to call on every frame and from every hook, because a world already adopted returns at
// once. Otherwise the objects it holds are only marked dirty; their bodies appear at the next
// sync.
void Physics::adopt(World& world) {
    if (m_owner == &world) return;
    m_owner = &world;
    for (GameObject* object : world.objects())
        if (object->getComponent<Collider>() || object->getComponent<Rigidbody>()) markDirty(recordFor(*object));
}

// Finds the record by the object's address or makes a new one. An address can be reused after its
// object is gone, so a match counts only if the weak reference still leads to this object, and
// neither it nor the record is finished.
PhysicsRecord& Physics::recordFor(GameObject& object) {
    auto it = m_byObject.find(&object);
    if (it != m_byObject.end()) {
        auto held = it->second->object.lock();
        if (held.get() == &object && !object.isDestroyed() && !it->second->dead) return *it->second;
        // A record of an object that is gone, whose memory now holds another.
        wake(*it->second);
        destroyBodies(*it->second);
        // The record stays in m_records for now, since the walk lists may still point at it;
        // eraseDeadRecords frees it later.
        it->second->dead = true;
        m_recordsDirty = true;
        m_byObject.erase(it);
    }
    auto record = std::make_unique<PhysicsRecord>();
    record->object = object.sharedFromThis();
    record->raw = &object;
    record->order = m_nextOrder++;
    PhysicsRecord& ref = *record;
    // A new record waits here like a woken one and enters the walk at the next mergeWoken. The
    // pointer stays good when m_records grows, because the vector holds unique_ptrs.
    m_woken.push_back(&ref);
    m_records.push_back(std::move(record));
    m_byObject[&object] = &ref;
    return ref;
}

// Only marks the record; Bullet is not touched until the next sync, so several changes to one
// object cost a single rebuild.
void Physics::objectChanged(GameObject& object) {
    adopt(object.world());
    markDirty(recordFor(object));
}

// Waking is enough: the walk then compares the transform's version in syncBodies and moves the
// bodies. Objects without a record are ignored.
void Physics::transformChanged(GameObject& object) {
    auto it = m_byObject.find(&object);
    if (it != m_byObject.end()) wake(*it->second);
}

// The bodies go at once instead of at the next sync, because they hold raw pointers to the
// colliders and the Rigidbody. The next sync builds what is left, and a body that is still dynamic
// gets its saved velocity back.
void Physics::componentLeaving(Component& component) {
    auto it = m_byObject.find(&component.gameObject());
    if (it == m_byObject.end()) return;
    destroyBodies(*it->second);
    markDirty(*it->second);
}

// Objects kept across loads keep their bodies untouched. The other records lose theirs and stay
// dirty, so the next sync either finds the object gone and drops the record or builds it afresh.
void Physics::clear() {
    m_tearingDown = true;  // what rests on a body that leaves here leaves too
    for (auto& record : m_records) {
        auto object = record->object.lock();
        if (object && !object->isDestroyed() && object->keptAcrossLoads()) continue;
        destroyBodies(*record);
        markDirty(*record);
    }
    m_tearingDown = false;
}

// ---------------------------------------------------------------- bodies

void Physics::destroyBodies(PhysicsRecord& record) {
    auto destroy = [&](std::unique_ptr<PhysicsBody>& body) {
        if (!body) return;
        // The velocity outlives the body in the record, so a rebuild after a shape or scale change
        // does not stop a moving object.
        if (body->kind == PhysicsBody::Dynamic) {
            record.hasSavedVelocity = true;
            record.savedLinear = body->body->getLinearVelocity();
            record.savedAngular = body->body->getAngularVelocity();
        }
        // The box is read while the body still exists; wakeAround needs it after the body is gone.
        btVector3 lo, hi;
        body->body->getAabb(lo, hi);
        removeFromWorld(*body);
        // The Rigidbody points straight at Bullet's body, so the pointer must be cleared before
        // the body is freed.
        if (body->rigidbody && body->kind != PhysicsBody::Trigger) {
            body->rigidbody->m_body = nullptr;
            body->rigidbody->m_settled = false;
        }
        m_settling->forget(*body);
        m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), body.get()), m_targets.end());
        m_contacts->forget(body->slots);
        for (uint32_t id : body->slots) m_slots->erase(id);
        // Decided before the reset because it reads the body's kind. A trigger holds nothing up,
        // and during a teardown the neighbours leave too, so waking them would be wasted.
        bool held = body->kind != PhysicsBody::Trigger && !m_tearingDown;
        body.reset();
        // What rested on it falls now.
        if (held) m_settling->wakeAround(lo, hi);
    };
    destroy(record.solid);
    for (auto& trigger : record.triggers) destroy(trigger);
    record.triggers.clear();
}

// Starts from nothing each time: the old bodies go, then the object's present state decides
// between a dead record, a live record without bodies and new bodies.
void Physics::rebuild(PhysicsRecord& record) {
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
    // An object with no enabled collider and no Rigidbody gives up its record; objectChanged makes
    // a new one if it is needed again. With a Rigidbody alone the record lives on without bodies.
    if (solid.empty() && triggers.empty() && !rigidbody) {
        record.dead = true;
        m_recordsDirty = true;
        return;
    }
    // Going inactive forgets the motion, so the object later starts from the Rigidbody's pending
    // velocities.
    if (!object->activeInHierarchy()) {
        record.hasSavedVelocity = false;
        return;
    }
    // All solid colliders share one body, so they move as one. Each trigger gets a body of its
    // own.
    if (!solid.empty()) record.solid = buildBody(record, solid, rigidbody, false);
    for (Collider* t : triggers) record.triggers.push_back(buildBody(record, {t}, rigidbody, true));
    // Records the pose just built as already seen; otherwise the next sync would treat it as a
    // move.
    record.seenVersion = object->transform().hierarchyVersion();
    record.hasSavedVelocity = false;
}

// Needs at least one collider, since the first one supplies friction and restitution for the whole
// body. The returned body is already in Bullet's world and registered in the slot table.
std::unique_ptr<PhysicsBody> Physics::buildBody(PhysicsRecord& record, const std::vector<Collider*>& colliders,
                                                Rigidbody* rigidbody, bool trigger) {
    GameObject& object = *record.raw;
    auto body = std::make_unique<PhysicsBody>();
    body->record = &record;
    // Scale is baked into the shapes, so it is kept to let syncBodies notice a change and rebuild.
    body->scale = object.transform().lossyScale();
    const Vec3& s = body->scale;

    auto makeShape = [&](Collider* c, btVector3& offset) -> std::unique_ptr<btCollisionShape> {
        Collider::ShapeKey key = c->shapeKey();
        // The sign of the scale is kept here, so a mirrored object has its collider's centre
        // mirrored too; the sizes below use magnitudes.
        offset = btVector3(key.center.x * s.x, key.center.y * s.y, key.center.z * s.z);
        if (key.type == Collider::Shape::Box) {
            // Bullet takes half extents: a size of 2 under a scale of -3 gives 3. A flat side is
            // raised to 1e-4 so the box never has zero thickness.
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
        // Bullet's capsule length leaves out the two round caps. Along y, with radius 0.5, height
        // 2 and scale (1, 3, 1), r is 0.5 and the cylinder 6 - 1 = 5. With scale (4, 1, 1), r is 2
        // and 2 - 4 is raised to 0, which leaves a sphere.
        float r = std::max(1e-4f, key.r * across);
        float cylinder = std::max(0.0f, key.h * axisScale - 2 * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
    };

    // A lone shape is used directly, with the body's origin, which Bullet takes as the centre of
    // mass, at the collider's centre. That is why poses are multiplied by offset on the way in and
    // by its inverse in writeBack.
    if (colliders.size() == 1) {
        btVector3 offset;
        body->shape = makeShape(colliders[0], offset);
        body->offset = btTransform(btQuaternion::getIdentity(), offset);
    } else {
        auto compound = std::make_unique<btCompoundShape>();
        for (Collider* c : colliders) {
            btVector3 offset;
            // The compound only refers to its child shapes, so the body owns them and must keep
            // them as long as the compound.
            body->children.push_back(makeShape(c, offset));
            compound->addChildShape(btTransform(btQuaternion::getIdentity(), offset), body->children.back().get());
        }
        body->shape = std::move(compound);
    }

    // The trigger test comes first, so a trigger on an object with a Rigidbody is still a Trigger
    // and never falls or pushes.
    if (trigger) body->kind = PhysicsBody::Trigger;
    else if (rigidbody) body->kind = rigidbody->isKinematic ? PhysicsBody::Kinematic : PhysicsBody::Dynamic;
    else body->kind = PhysicsBody::Static;

    // Bullet treats mass 0 as immovable, which suits every kind but Dynamic. For the same reason a
    // dynamic mass is raised to kMinMass: a mass of 0 would freeze the body.
    float mass = 0;
    btVector3 inertia(0, 0, 0);
    if (body->kind == PhysicsBody::Dynamic) {
        mass = std::max(kMinMass, rigidbody->mass.get());
        body->shape->calculateLocalInertia(mass, inertia);
    }
    // There is no motion state, so Bullet never writes to a transform by itself; writeBack copies
    // poses out and the sync sets them.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body->shape.get(), inertia);
    info.m_startWorldTransform = poseOf(object.transform()) * body->offset;
    info.m_friction = colliders[0]->friction;
    info.m_restitution = colliders[0]->restitution;
    body->body = std::make_unique<btRigidBody>(info);
    // The pose last exchanged with the transform. writeBack compares against it, so a body that
    // has not moved leaves its transform alone.
    body->written = info.m_startWorldTransform;
    body->friction = colliders[0]->friction;
    body->restitution = colliders[0]->restitution;
    body->body->setUserPointer(body.get());

    // Bullet's default filter pairs two bodies only if each one's mask holds the other's group.
    // Static colliders accept triggers, yet a trigger without a Rigidbody leaves kGroupStatic out,
    // so that pair never forms; no trigger mask holds kGroupTrigger.
    switch (body->kind) {
    case PhysicsBody::Dynamic:
        body->group = kGroupDynamic;
        body->mask = btBroadphaseProxy::AllFilter;
        break;
    case PhysicsBody::Kinematic:
        body->group = kGroupKinematic;
        body->mask = kGroupDynamic | kGroupTrigger;
        break;
    case PhysicsBody::Static:
        body->group = kGroupStatic;
        body->mask = kGroupDynamic | kGroupTrigger;
        break;
    case PhysicsBody::Trigger:
        body->group = kGroupTrigger;
        body->mask = kGroupDynamic | kGroupKinematic | (rigidbody ? kGroupStatic : 0);
        break;
    }
    if (body->kind == PhysicsBody::Kinematic || body->kind == PhysicsBody::Trigger) {
        // Mass 0 made Bullet flag the body as static; that flag is swapped for the kinematic one
        // because these bodies are moved by code.
        int flags = body->body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (body->kind == PhysicsBody::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->body->setCollisionFlags(flags);
        // Awake for good: a sleeping trigger would miss resting bodies.
        body->body->forceActivationState(DISABLE_DEACTIVATION);
        body->body->setUserIndex2(int(m_steps));  // new here: looks at what rests in it
    }

    for (Collider* c : colliders) {
        // Ids only count up, so a new collider does not take over the id of one that has left.
        uint32_t id = m_nextSlot++;
        body->slots.push_back(id);
        body->colliders.push_back(c);
        body->keys.push_back(c->shapeKey());
        (*m_slots)[id] = ColliderSlot{c->sharedFromThis(), object.sharedFromThis(), c, trigger, body.get()};
    }

    // Only these kinds carry a Rigidbody pointer. A trigger's body has none even if its object has
    // a Rigidbody, whose m_body refers to the solid body.
    if (body->kind == PhysicsBody::Dynamic || body->kind == PhysicsBody::Kinematic) {
        body->rigidbody = rigidbody;
        if (!trigger) rigidbody->m_body = body->body.get();
    }
    if (body->kind == PhysicsBody::Dynamic) {
        // Comes before addToWorld: mass can change freely while the body is outside the world, and
        // Bullet hands out the world's gravity on adding unless the no-gravity flag is already
        // set.
        applyBodyParams(*body);
        // A velocity saved by destroyBodies wins over the pending one, so a body rebuilt in flight
        // flies on as before.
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

// Group and mask are stored on the body so that every later re-adding keeps the same pairing
// rules.
void Physics::addToWorld(PhysicsBody& body) {
    m_world->addRigidBody(body.body.get(), body.group, body.mask);
    // What it arrives next to is in Bullet's world for its first step.
    if (!body.fixedInPlace()) m_settling->bringBackNear(*body.body);
}

// Settling is asked first, and Bullet's world removes the body only if takeOut answers false.
void Physics::removeFromWorld(PhysicsBody& body) {
    if (!m_settling->takeOut(body)) m_world->removeRigidBody(body.body.get());
}

// Rigidbody and material values that change in place.
void Physics::applyBodyParams(PhysicsBody& body) {
    btRigidBody& b = *body.body;
    // Each value is compared with the copy kept in the body and sent to Bullet only on a
    // difference, so calling this at every sync stays cheap.
    if (body.friction != body.colliders[0]->friction || body.restitution != body.colliders[0]->restitution) {
        body.friction = body.colliders[0]->friction;
        body.restitution = body.colliders[0]->restitution;
        b.setFriction(body.friction);
        b.setRestitution(body.restitution);
    }
    // Must stay ahead of the next line: static and trigger bodies have no Rigidbody to read.
    if (body.kind != PhysicsBody::Dynamic) return;
    Rigidbody& rb = *body.rigidbody;
    float mass = std::max(kMinMass, rb.mass.get());
    if (mass != body.mass) {
        // Bullet needs the body out of the world while its mass changes.
        bool inWorld = b.isInWorld() && !body.parked;
        if (inWorld) m_world->removeRigidBody(&b);
        btVector3 inertia;
        body.shape->calculateLocalInertia(mass, inertia);
        b.setMassProps(mass, inertia);
        b.updateInertiaTensor();
        body.mass = mass;
        if (inWorld) {
            // Goes to Bullet directly instead of through addToWorld, since the body has not
            // arrived anywhere new and has no neighbours to bring back.
            m_world->addRigidBody(&b, body.group, body.mask);
            b.activate(true);
        }
    }
    if (rb.useGravity != body.useGravity) {
        body.useGravity = rb.useGravity;
        // The flag keeps Bullet from handing the world's gravity back when the body is re-added,
        // while setGravity changes the force in use now. Both are needed.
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
        // A zero angular factor only blocks new spin; what the body already has must be removed by
        // hand.
        if (rb.freezeRotation) b.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (rb.continuousCollision != body.ccd) {
        body.ccd = rb.continuousCollision;
        btVector3 lo, hi;
        body.shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 extent = hi - lo;
        // Half the thinnest side of the shape's box. For a sphere of radius 0.5 that is 0.5, so
        // sweeping starts once a step moves it more than 0.25, using a sphere of radius 0.3. A
        // threshold of 0 switches sweeping off.
        float r = 0.5f * float(extent[extent.minAxis()]);
        b.setCcdMotionThreshold(body.ccd ? 0.5f * r : 0.0f);
        b.setCcdSweptSphereRadius(body.ccd ? 0.6f * r : 0.0f);
    }
    if (rb.canSleep != body.canSleep) {
        body.canSleep = rb.canSleep;
        // The state has to be forced, because Bullet's ordinary setter refuses to leave
        // DISABLE_DEACTIVATION.
        b.forceActivationState(rb.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        b.activate(true);
    }
    body.canSettle = rb.canSettle;
}

// Would applyBodyParams change anything?
bool Physics::bodyParamsDiffer(const PhysicsBody& body) const {
    // Must list every value applyBodyParams looks at, or a change to a settled body would go
    // unnoticed. The mass is compared after the clamp, so a mass of 0 stored as 1e-4 does not
    // differ at each sync. Call it only for bodies with a Rigidbody.
    const Rigidbody& rb = *body.rigidbody;
    return body.friction != body.colliders[0]->friction || body.restitution != body.colliders[0]->restitution ||
           std::max(kMinMass, rb.mass.get()) != body.mass || rb.useGravity != body.useGravity || rb.drag != body.drag ||
           rb.angularDrag != body.angularDrag || rb.freezeRotation != body.freezeRotation ||
           rb.continuousCollision != body.ccd || rb.canSleep != body.canSleep || rb.canSettle != body.canSettle;
}

// Asks only about what needs new bodies: a different shape key or a switch between kinematic and
// dynamic. Values that change in place are left to applyBodyParams.
bool Physics::paramsChanged(PhysicsRecord& record) const {
    auto differs = [](const PhysicsBody& body) {
        for (size_t i = 0; i < body.colliders.size(); ++i)
            if (!(body.colliders[i]->shapeKey() == body.keys[i])) return true;
        return false;
    };
    if (record.solid) {
        if (differs(*record.solid)) return true;
        const PhysicsBody& s = *record.solid;
        if (s.rigidbody && s.rigidbody->isKinematic != (s.kind == PhysicsBody::Kinematic)) return true;
    }
    for (auto& t : record.triggers)
        if (differs(*t)) return true;
    return false;
}

// ---------------------------------------------------------------- sync

void Physics::sync() {
    if (m_owner == nullptr) return;
    // Zero remaining steps puts movers straight at their targets instead of spreading the move.
    syncAll(0);
}

// The awake records, in the order they arrived; a quiet record joins them
// when its transform reports a change, a component of it arrives, leaves or
// is switched, its body is woken, or its fields differ from what they were.
void Physics::syncAll(int remainingSteps) {
    m_targets.clear();
    m_followers = false;
    // Polling comes before merging, so a quiet record whose field was written is walked in this
    // same sync.
    pollQuiet();
    mergeWoken();
    // Rebuilding or unsettling here may wake other records. They go to m_woken, not into the list
    // being walked, and join at the next mergeWoken.
    for (size_t i = 0; i < m_awake.size(); ++i) syncRecord(*m_awake[i], remainingSteps);
    eraseDeadRecords();
    quietDown();
}

void Physics::eraseDeadRecords() {
    if (m_recordsDirty) {
        m_recordsDirty = false;
        for (auto& record : m_records)
            if (record->dead) {
                // Moves a quiet record to m_woken, so the two erasures below catch it and m_quiet
                // keeps no pointer to it.
                wake(*record);
                auto it = m_byObject.find(record->raw);
                // recordFor may already have given this address to a newer record, whose entry
                // must stay.
                if (it != m_byObject.end() && it->second == record.get()) m_byObject.erase(it);
            }
        auto dead = [](const PhysicsRecord* r) { return r->dead; };
        // The raw pointers leave the lists before m_records frees the records they point to.
        std::erase_if(m_awake, dead);
        std::erase_if(m_woken, dead);
        m_records.erase(std::remove_if(m_records.begin(), m_records.end(), [](auto& r) { return r->dead; }),
                        m_records.end());
    }
}

void Physics::markDirty(PhysicsRecord& record) {
    record.dirty = true;
    wake(record);
}

// Takes the record out of m_quiet in constant time by moving the last one into its place: waking A
// in [A, B, C] leaves [C, B] with C's quietAt at 0. Records already awake or woken are left alone,
// so none is queued twice.
void Physics::wake(PhysicsRecord& record) {
    if (record.walk != PhysicsRecord::Walk::Quiet) return;
    PhysicsRecord* last = m_quiet.back();
    m_quiet[record.quietAt] = last;
    last->quietAt = record.quietAt;
    m_quiet.pop_back();
    record.walk = PhysicsRecord::Walk::Woken;
    m_woken.push_back(&record);
    if (auto object = record.object.lock()) object->watchTransform(false);
}

// m_awake is already in arrival order, so only the newcomers are sorted and then merged: 1, 4, 6
// with 5, 2 gives 1, 2, 4, 5, 6. Flags change first, so a later wake of these records does
// nothing.
void Physics::mergeWoken() {
    if (m_woken.empty()) return;
    auto byOrder = [](const PhysicsRecord* a, const PhysicsRecord* b) { return a->order < b->order; };
    for (PhysicsRecord* record : m_woken) record->walk = PhysicsRecord::Walk::Awake;
    std::sort(m_woken.begin(), m_woken.end(), byOrder);
    size_t middle = m_awake.size();
    m_awake.insert(m_awake.end(), m_woken.begin(), m_woken.end());
    std::inplace_merge(m_awake.begin(), m_awake.begin() + long(middle), m_awake.end(), byOrder);
    m_woken.clear();
}

// Only after a physics field was written somewhere (PhysicsField.h) can a
// quiet record's fields differ from their image; until then the quiet
// records are not visited.
void Physics::pollQuiet() {
    const uint64_t writes = physicsFieldWrites();
    if (writes == m_comparedAtWrites) return;
    m_comparedAtWrites = writes;
    for (size_t i = 0; i < m_quiet.size();) {
        PhysicsRecord& record = *m_quiet[i];
        bool same = true;
        for (uint8_t k = 0; k < record.watchedCount && same; ++k) {
            // Compares raw bytes, so even 0 turning into -0 counts as a change; that costs one
            // extra walk and no more.
            const PhysicsRecord::Watched& w = record.watched[k];
            same = std::memcmp(w.at, record.image + w.offset, w.size) == 0;
        }
        if (same) ++i;
        else wake(record);  // (the last one takes its place)
    }
}

namespace {

// The bytes of a collider's fields (from its first to the end of its exact
// type), or empty for a type of collider not known here.
std::pair<const unsigned char*, size_t> fieldBytes(const Collider& c) {
    // The exact type is needed: a class derived from one of these could have further fields that
    // the size would miss.
    const std::type_info& type = typeid(c);
    size_t size = type == typeid(BoxCollider)       ? sizeof(BoxCollider)
                  : type == typeid(SphereCollider)  ? sizeof(SphereCollider)
                  : type == typeid(CapsuleCollider) ? sizeof(CapsuleCollider)
                                                    : 0;
    if (size == 0) return {nullptr, 0};
    // The cast to void finds the start of the whole object, since the Collider part need not lie
    // there. With size 100 and isTrigger at byte 40, 60 bytes are watched.
    auto* start = static_cast<const unsigned char*>(dynamic_cast<const void*>(&c));
    auto* first = reinterpret_cast<const unsigned char*>(&c.isTrigger);
    return {first, size_t(start + size - first)};
}

}  // namespace

// Records that rest leave the walk: no parent (a parent's move would not be
// reported), a fixed or settled solid, nothing on its way, and fields that
// fit the comparison.
void Physics::quietDown() {
    // Closes the gaps in place and keeps the order, which mergeWoken relies on.
    size_t kept = 0;
    for (PhysicsRecord* record : m_awake) {
        if (record->walk == PhysicsRecord::Walk::Awake && tryQuiet(*record)) continue;
        m_awake[kept++] = record;
    }
    m_awake.resize(kept);
}

// The record changes lists only after every test has passed. Until then only its image is
// overwritten, which nobody reads while it is awake.
bool Physics::tryQuiet(PhysicsRecord& record) {
    if (record.dead || record.dirty || record.raw->transform().parent()) return false;
    if (record.solid && (!record.solid->fixedInPlace() || record.solid->hasTarget)) return false;
    for (auto& t : record.triggers)
        if (t->hasTarget) return false;
    // A version not yet seen means the transform changed after this record was walked; going quiet
    // now would lose that move.
    if (record.solid || !record.triggers.empty())
        if (record.raw->transform().hierarchyVersion() != record.seenVersion) return false;
    size_t count = 0, offset = 0;
    auto watch = [&](const unsigned char* at, size_t size) {
        // An unknown collider type, too many pieces or a full image refuses the record, which then
        // stays in the walk and is compared there.
        if (at == nullptr || count == PhysicsRecord::kMaxWatched || offset + size > PhysicsRecord::kImageBytes)
            return false;
        record.watched[count++] = {at, uint16_t(size), uint16_t(offset)};
        std::memcpy(record.image + offset, at, size);
        offset += size;
        return true;
    };
    if (const Rigidbody* rb = record.raw->getComponent<Rigidbody>()) {
        // Covers the bytes from mass to the end of canSettle, so a Rigidbody field is noticed only
        // if it is declared between those two.
        auto* first = reinterpret_cast<const unsigned char*>(&rb->mass);
        auto* last = reinterpret_cast<const unsigned char*>(&rb->canSettle) + sizeof rb->canSettle;
        if (!watch(first, size_t(last - first))) return false;
    }
    auto watchBody = [&](const PhysicsBody& body) {
        for (const Collider* c : body.colliders) {
            auto [at, size] = fieldBytes(*c);
            if (!watch(at, size)) return false;
        }
        return true;
    };
    if (record.solid && !watchBody(*record.solid)) return false;
    for (auto& t : record.triggers)
        if (!watchBody(*t)) return false;
    record.watchedCount = uint8_t(count);
    record.walk = PhysicsRecord::Walk::Quiet;
    record.quietAt = m_quiet.size();
    m_quiet.push_back(&record);
    // From here a move reaches the record through transformChanged; wake switches the watching off
    // again.
    record.raw->watchTransform(true);
    return true;
}

// remainingSteps > 0: a move of a static or kinematic collider is spread over
// that many steps; 0: a query wants the colliders where their transforms are.
void Physics::syncRecord(PhysicsRecord& record, int remainingSteps) {
    syncBodies(record, remainingSteps);
    // Checked after syncBodies because a rebuild may have killed the record or left it without
    // bodies.
    if (record.dead || (!record.solid && record.triggers.empty())) return;
    const Transform& transform = record.raw->transform();
    if (transform.parent() && !(record.solid && record.solid->kind == PhysicsBody::Dynamic))
        m_followers = m_followers || followsDynamic(transform);
}

void Physics::syncBodies(PhysicsRecord& record, int remainingSteps) {
    if (record.dead) return;
    // A rebuild places the bodies at the present pose, so nothing further is due in this sync.
    if (record.dirty || paramsChanged(record)) {
        rebuild(record);
        return;
    }
    if (!record.solid && record.triggers.empty()) return;
    Transform& transform = record.raw->transform();
    uint64_t version = transform.hierarchyVersion();
    if (version != record.seenVersion) {
        record.seenVersion = version;
        // Any body will do for the scale, as all of a record's bodies are built together from one
        // transform.
        const PhysicsBody* any = record.solid ? record.solid.get() : record.triggers.front().get();
        if (!(transform.lossyScale() == any->scale)) {
            rebuild(record);
            return;
        }
        btTransform pose = poseOf(transform);
        auto retarget = [&](PhysicsBody& body) {
            if (body.kind == PhysicsBody::Dynamic) {
                if (body.settled) m_settling->unsettle(body);
                m_settling->teleported(body);  // may land on settled bodies
                btTransform p = pose * body.offset;
                body.body->setWorldTransform(p);
                body.body->setInterpolationWorldTransform(p);
                body.body->activate(true);
                // Marks the teleported pose as known, so writeBack does not take it for movement
                // by Bullet.
                body.written = p;
                m_world->updateSingleAabb(body.body.get());
                return;
            }
            if (body.kind == PhysicsBody::Static && !body.moved) {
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
            // The dispatcher looks at resting bodies only for triggers stamped with the current
            // step number, so without this a moved trigger would miss them.
            body.body->setUserIndex2(int(m_steps));
        };
        if (record.solid) retarget(*record.solid);
        for (auto& t : record.triggers) retarget(*t);
    }
    auto approach = [&](PhysicsBody& body) {
        if (body.kind != PhysicsBody::Dynamic) applyBodyParams(body);
        if (!body.hasTarget) return;
        moveTowardsTarget(body, remainingSteps);
        // Still on its way: simulate moves these bodies directly in the frame's later steps when
        // no callback ran in between.
        if (body.hasTarget) m_targets.push_back(&body);
    };
    if (record.solid) {
        PhysicsBody& solid = *record.solid;
        if (solid.kind != PhysicsBody::Dynamic) approach(solid);
        else if (!solid.settled) applyBodyParams(solid);
        else if (bodyParamsDiffer(solid)) {
            m_settling->unsettle(solid);
            applyBodyParams(solid);
        }
    }
    for (auto& t : record.triggers) approach(*t);
}

// Is an ancestor a dynamic body? Then this collider moves with every step.
bool Physics::followsDynamic(const Transform& transform) const {
    // Climbs the whole parent chain, because a dynamic body at any height carries this collider
    // along.
    for (Transform* p = transform.parent(); p; p = p->parent()) {
        auto it = m_byObject.find(&p->gameObject());
        if (it != m_byObject.end() && it->second->solid && it->second->solid->kind == PhysicsBody::Dynamic) return true;
    }
    return false;
}

// Each call covers 1/remainingSteps of what is left, which gives equal parts: 8 m over 4 steps
// goes 2, 4, 6, and the last step takes the target itself, free of rounding.
void Physics::moveTowardsTarget(PhysicsBody& body, int remainingSteps) {
    // For a query the body jumps to its target, but hasTarget stays set and the interpolation
    // transform stays behind, so the next step still glides from the old place and gets its
    // velocity.
    if (remainingSteps <= 0) {
        body.body->setWorldTransform(body.target);
        body.body->setUserIndex2(int(m_steps));
        if (body.kind != PhysicsBody::Trigger) m_settling->kinematicMoved(body);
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
    if (body.kind != PhysicsBody::Trigger) m_settling->kinematicMoved(body);
    if (remainingSteps == 1) body.hasTarget = false;
}

}  // namespace engine
