/*
 * Turns the contact manifolds Bullet holds after a step into begin and end events for pairs of
 * colliders. collect() builds the step's pairs, compares them with the pairs kept from the step
 * before and leaves the differences for deliver(), which calls the behaviours; the next collect()
 * discards differences not delivered by then. freeze, thaw and forget move or drop pairs in the
 * kept state between those comparisons. That state stays sorted by pair key, because the binary
 * searches and set operations here depend on it.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <iterator>

#include "engine/GameObject.h"

namespace engine {

// Gathers one entry per manifold point or manifold, reduces them to one per pair, filters by
// distance, and only then compares with m_contacts and m_overlaps, which still hold the previous
// step until the swap near the end.
void ContactTracker::collect(btDispatcher& dispatcher, const SkippedPairs& skipped, int64_t candidateStep,
                             BodyPairs& touching) {
    m_contactsNow.clear();
    m_overlapsNow.clear();
    m_triggerManifolds.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        auto* b0 = static_cast<PhysicsBody*>(m->getBody0()->getUserPointer());
        auto* b1 = static_cast<PhysicsBody*>(m->getBody1()->getUserPointer());
        // Bodies that share a record are parts of one another, so their overlap is no event.
        if (!b0 || !b1 || b0->record == b1->record) continue;
        bool t0 = b0->kind == PhysicsBody::Trigger, t1 = b1->kind == PhysicsBody::Trigger;
        if (t0 && t1) continue;
        // Pairs kept aside: a settled body reports nothing.
        if ((t0 && b1->settled) || (t1 && b0->settled)) continue;
        // Matches what freeze() sets aside: a settled body's contact with something that can move
        // is still followed here.
        if ((b0->settled || b1->settled) && b0->fixedInPlace() && b1->fixedInPlace()) continue;
        // One near point is enough, so each manifold adds its bodies at most once; a pair with
        // several manifolds can appear in `touching` more than once.
        if (!t0 && !t1 && candidateStep >= 0 && (b0->candidateAt == candidateStep || b1->candidateAt == candidateStep)) {
            for (int k = 0; k < points; ++k)
                if (m->getContactPoint(k).getDistance() <= kContactHold) {
                    touching.emplace_back(b0, b1);
                    break;
                }
        }
        std::vector<Pair>& out = (t0 || t1) ? m_overlapsNow : m_contactsNow;
        if (t0 || t1) m_triggerManifolds.push_back(m);
        auto push = [&](int k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            uint32_t s0 = b0->slotAt(p.m_index0), s1 = b1->slotAt(p.m_index1);
            bool lowIs0 = s0 < s1;
            // The lower slot goes in the upper half whichever body Bullet lists first: slots 7 and
            // 3 give (3 << 32) | 7 in both orders.
            uint64_t key = lowIs0 ? (uint64_t(s0) << 32) | s1 : (uint64_t(s1) << 32) | s0;
            out.push_back(Pair{key, float(p.getDistance()), m, k, lowIs0, 0, {}, {}});
        };
        // With one collider on each side all points share a key, so the deepest is enough. Points
        // of a compound may belong to different children, so each is pushed and merge() sorts them
        // out.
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
        // Depth breaks ties so that unique(), which keeps the first of equals, keeps the deepest:
        // of 0.002 and -0.001 the -0.001 entry stays.
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return a.key != b.key ? a.key < b.key : a.depth < b.depth;
        });
        pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.key == b.key; }),
                    pairs.end());
    };
    // Has to run before the merge, which sorts the appended pairs into place, and before the swap,
    // since it reads last step's overlaps.
    carrySkippedOverlaps(skipped);
    merge(m_contactsNow);
    merge(m_overlapsNow);
    // A gap of 0.003 keeps a pair that was already touching but does not start a new one; a gap of
    // 0.006 is apart for both.
    auto apart = [&](const Pair& p) {
        if (p.depth <= 0) return false;
        if (p.depth > kContactHold) return true;
        return !std::binary_search(m_contacts.begin(), m_contacts.end(), p);
    };
    m_contactsNow.erase(std::remove_if(m_contactsNow.begin(), m_contactsNow.end(), apart), m_contactsNow.end());
    // Merely touching a trigger, at distance exactly 0, is not being inside. Carried overlaps pass
    // because they keep their earlier negative depth.
    m_overlapsNow.erase(
        std::remove_if(m_overlapsNow.begin(), m_overlapsNow.end(), [](const Pair& p) { return p.depth >= 0; }),
        m_overlapsNow.end());

    m_contactEnters.clear();
    m_overlapEnters.clear();
    m_overlapExits.clear();
    // Compares keys only and copies from the first range, so each entering pair carries this
    // step's manifold and point index.
    std::set_difference(m_contactsNow.begin(), m_contactsNow.end(), m_contacts.begin(), m_contacts.end(),
                        std::back_inserter(m_contactEnters));
    // A pair kept aside already counts as touching, so seeing it again is not a new start.
    if (!m_frozenContacts.empty())
        m_contactEnters.erase(std::remove_if(m_contactEnters.begin(), m_contactEnters.end(),
                                             [&](const Pair& p) {
                                                 return std::binary_search(m_frozenContacts.begin(),
                                                                           m_frozenContacts.end(), p);
                                             }),
                              m_contactEnters.end());
    // Holds pairs with no manifold this step as well as those just filtered out as apart. With a
    // grace of 2 a pair survives two missed steps and is dropped on the third; when seen again,
    // its fresh entry starts at 0.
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
        // Both halves are sorted and share no key, so merging restores the order the next
        // comparison needs.
        std::inplace_merge(m_contactsNow.begin(), m_contactsNow.begin() + long(middle), m_contactsNow.end());
    }
    std::set_difference(m_overlapsNow.begin(), m_overlapsNow.end(), m_overlaps.begin(), m_overlaps.end(),
                        std::back_inserter(m_overlapEnters));
    // Overlaps get no grace: the first step that neither finds nor carries one reports the exit.
    std::set_difference(m_overlaps.begin(), m_overlaps.end(), m_overlapsNow.begin(), m_overlapsNow.end(),
                        std::back_inserter(m_overlapExits));
    m_contacts.swap(m_contactsNow);
    m_overlaps.swap(m_overlapsNow);

    // Only entering pairs are read here: their manifolds come from this step, while a carried pair
    // may still hold a pointer from an earlier one.
    for (Pair& p : m_contactEnters) {
        const btManifoldPoint& point = p.manifold->getContactPoint(p.point);
        p.at = fromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 towards body 0.
        Vec3 n = fromBt(point.m_normalWorldOnB);
        p.normal = p.lowIsBody0 ? n : -n;
    }

    // An emptied manifold that Bullet does not refill has no points and is passed over by the main
    // loop, which is why skipped pairs must be carried over separately.
    for (btPersistentManifold* m : m_triggerManifolds) m->clearManifold();
}

// Pairs of a trigger and a body that Bullet skipped (neither moved) stay as
// they were: inside stays inside.
void ContactTracker::carrySkippedOverlaps(const SkippedPairs& skipped) {
    for (auto [triggerObject, otherObject] : skipped) {
        auto* trigger = static_cast<const PhysicsBody*>(triggerObject->getUserPointer());
        auto* other = static_cast<const PhysicsBody*>(otherObject->getUserPointer());
        if (!trigger || !other || trigger->record == other->record) continue;
        // The trigger is looked up by its single slot, the other body by each of its slots, since
        // a compound may have only some children inside.
        for (uint32_t s : other->slots) {
            uint32_t t = trigger->slots.front();
            Pair probe{};
            probe.key = t < s ? (uint64_t(t) << 32) | s : (uint64_t(s) << 32) | t;
            auto it = std::lower_bound(m_overlaps.begin(), m_overlaps.end(), probe);
            if (it != m_overlaps.end() && it->key == probe.key) m_overlapsNow.push_back(*it);
        }
    }
}

// Removing a pair from the kept state leaves the next comparison nothing to report as ended.
// Frozen lists are searched too, and erasing keeps the order of the rest.
void ContactTracker::forget(const std::vector<uint32_t>& ids) {
    auto uses = [&](const Pair& p) {
        for (uint32_t id : ids)
            if (uint32_t(p.key >> 32) == id || uint32_t(p.key) == id) return true;
        return false;
    };
    for (auto* pairs : {&m_contacts, &m_overlaps, &m_frozenContacts, &m_frozenOverlaps})
        pairs->erase(std::remove_if(pairs->begin(), pairs->end(), uses), pairs->end());
}

// Its pairs with what cannot move either, and the volumes it sits in, are
// kept aside as they are.
void ContactTracker::freeze(const PhysicsBody& body) {
    auto freezeList = [&](std::vector<Pair>& live, std::vector<Pair>& frozen, bool contacts) {
        size_t before = frozen.size();
        // The stable partition keeps the live list sorted; only the frozen list, which gets pairs
        // appended, needs sorting again.
        auto keep = std::stable_partition(live.begin(), live.end(), [&](const Pair& p) {
            uint32_t low = uint32_t(p.key >> 32), high = uint32_t(p.key);
            if (!body.ownsSlot(low) && !body.ownsSlot(high)) return true;
            if (!contacts) return false;
            const ColliderSlot* other = findSlot(m_slots, body.ownsSlot(low) ? high : low);
            // A contact with a body that can still move stays live, as collect() goes on seeing
            // it. One whose other slot or body is gone is frozen.
            return !(other == nullptr || other->body == nullptr || other->body->fixedInPlace());
        });
        frozen.insert(frozen.end(), keep, live.end());
        live.erase(keep, live.end());
        if (frozen.size() != before) std::sort(frozen.begin(), frozen.end());
    };
    freezeList(m_contacts, m_frozenContacts, true);
    freezeList(m_overlaps, m_frozenOverlaps, false);
}

// Its kept pairs go on from where they were.
void ContactTracker::thaw(const PhysicsBody& body) {
    auto thawList = [&](std::vector<Pair>& frozen, std::vector<Pair>& live) {
        auto moved = std::stable_partition(frozen.begin(), frozen.end(), [&](const Pair& p) {
            return !body.ownsSlot(uint32_t(p.key >> 32)) && !body.ownsSlot(uint32_t(p.key));
        });
        if (moved == frozen.end()) return;
        // Gives a contact the full grace again, so it does not end if Bullet needs a step or two
        // to rebuild its manifold.
        for (auto it = moved; it != frozen.end(); ++it) it->missed = 0;
        live.insert(live.end(), moved, frozen.end());
        frozen.erase(moved, frozen.end());
        std::sort(live.begin(), live.end());
    };
    thawList(m_frozenContacts, m_contacts);
    thawList(m_frozenOverlaps, m_overlaps);
}

namespace {

// Shared ownership keeps both objects in memory while callbacks run, even if one destroys them;
// live() then has to be asked again after each round of callbacks.
struct Party {
    std::shared_ptr<Component> collider;
    std::shared_ptr<GameObject> object;
    bool live() const { return collider && object && !collider->isDestroyed() && !object->isDestroyed(); }
};

// Returns whether any behaviour was called.
template <class F>
bool toBehaviours(GameObject& object, F&& call) {
    // Looks for a behaviour first, so objects without one do not pay for copying the component
    // list.
    bool any = false;
    for (auto& c : object.components())
        if (dynamic_cast<Behaviour*>(c.get())) any = true;
    if (!any) return false;
    // Copy: a callback may add or destroy components.
    auto components = object.components();
    for (auto& c : components) {
        // The copy still holds components that an earlier callback destroyed.
        if (c->isDestroyed()) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) call(*b);
        if (object.isDestroyed()) break;
    }
    return true;
}

}  // namespace

// Contacts go first, then trigger enters, then exits. Slots are resolved only when a pair's turn
// comes, so a collider removed by an earlier callback is skipped.
bool ContactTracker::deliver() {
    if (!hasEvents()) return false;
    bool called = false;
    std::vector<Pair> contacts = m_contactEnters, enters = m_overlapEnters, exits = m_overlapExits;
    auto resolve = [&](uint32_t id, Party& out) {
        const ColliderSlot* info = findSlot(m_slots, id);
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
        // The stored normal points towards the low side; flipping it lets each receiver see a
        // normal pointing towards its own object.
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
            // The first side's callbacks may have destroyed either party, and the second side is
            // told only if both remain.
            if (!b.live() || !a.live()) continue;
            called |= toBehaviours(*b.object, [&](Behaviour& x) { enter ? x.onTriggerEnter(*ca) : x.onTriggerExit(*ca); });
        }
    };
    triggerEvents(enters, true);
    triggerEvents(exits, false);
    return called;
}

std::vector<Collider*> ContactTracker::overlapping(const Collider& trigger) const {
    std::vector<Collider*> out;
    // Settled bodies have their overlaps in the frozen list, so both lists are needed. Merging by
    // key yields the other colliders in rising slot order: for trigger slot 5, the pairs (2,5) and
    // (5,9) give 2, then 9.
    std::vector<Pair> all;
    std::merge(m_overlaps.begin(), m_overlaps.end(), m_frozenOverlaps.begin(), m_frozenOverlaps.end(),
               std::back_inserter(all));
    for (const Pair& p : all) {
        const ColliderSlot* a = findSlot(m_slots, uint32_t(p.key >> 32));
        const ColliderSlot* b = findSlot(m_slots, uint32_t(p.key));
        if (!a || !b) continue;
        if (a->raw == &trigger) out.push_back(b->raw);
        else if (b->raw == &trigger) out.push_back(a->raw);
    }
    return out;
}

}  // namespace engine
