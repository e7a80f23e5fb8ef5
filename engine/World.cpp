/*
 * Owns the game objects and drives them through each frame. Input, queued work, starts, updates,
 * sequences and physics run in that order, then endOfFrame() carries out deferred destroys and a
 * requested scene change. Destroying first marks objects and components and clears their list
 * entries; the lists of objects and behaviours are compacted later, so a pass in progress keeps
 * its place. A behaviour moves once from m_toStart to m_toUpdate, both sorted by object and then
 * component number. Hooks can change the world while it is being walked, which is why many loops
 * copy a list or hold a shared pointer before calling one.
 */
#include "engine/World.h"

#include <algorithm>
#include <chrono>

#include "engine/Audio.h"
#include "engine/SceneBuilder.h"
#include "engine/UI.h"
#include "platform/Clock.h"
#include "platform/Services.h"

namespace engine {

namespace {
// Visits the parent before its children. The child list is read after f has run on the parent, so
// it reflects what f did there.
template <class F>
void forSubtree(GameObject& object, F&& f) {
    f(object);
    // Copy: hooks may reparent or destroy children.
    std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children) forSubtree(child->gameObject(), f);
}
}  // namespace

World::World() : m_registry(&ComponentRegistry::global()) {}

World::~World() {
    // Sequences go first, so the destructors of their locals run while the objects still exist.
    m_scheduler.clear();
    // Destroy every object with its hooks, roots first in creation order.
    std::vector<std::shared_ptr<GameObject>> all = m_objects;
    // destroyTree() reaches the children, so only roots are started from. The isDestroyed() test
    // is needed because one root's onDestroy() may already have destroyed another.
    for (auto& object : all)
        if (!object->isDestroyed() && !object->transform().parent()) destroyTree(*object);
    m_objects.clear();
}

// ---------------------------------------------------------------- objects

GameObject& World::createObject(std::string name, Transform* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    // Order numbers only rise and objects are appended, so m_objects is in creation order.
    // runStarts() relies on the numbers to tell objects made during its pass.
    object->m_order = m_nextObjectOrder++;
    m_objects.push_back(object);
    if (parent) object->transform().setParent(parent, false);
    return *object;
}

// Only queues the object; endOfFrame() does the work. The queue does not keep the object alive,
// and an object queued twice is destroyed once.
void World::destroy(GameObject& object) { m_pendingDestroy.push_back(object.sharedFromThis()); }

void World::destroy(Component& component) { m_pendingComponentDestroy.push_back(component.sharedFromThis()); }

void World::destroyImmediate(GameObject& object) {
    if (!object.isDestroyed()) destroyNow(object);
}

void World::dontDestroyOnLoad(GameObject& object) {
    // Only roots are kept, as in the usual engines: keep the whole tree.
    Transform* root = &object.transform();
    while (root->parent()) root = root->parent();
    root->gameObject().m_keep = true;
}

void World::destroyNow(GameObject& object) {
    destroyTree(object);
    compactObjects();
}

void World::compactObjects() {
    std::erase_if(m_objects, [](const std::shared_ptr<GameObject>& o) { return o->m_destroyed; });
}

// Works in two passes so that every onDestroy() in the subtree runs before this call marks any of
// it: a child's hook can still use its parent's components. The objects stay in m_objects,
// flagged, until the caller runs compactObjects(), which lets a caller destroy several trees and
// compact once.
void World::destroyTree(GameObject& object) {
    auto keepAlive = object.sharedFromThis();
    std::vector<GameObject*> subtree;
    forSubtree(object, [&](GameObject& o) { subtree.push_back(&o); });
    for (GameObject* o : subtree) {
        if (o->m_destroyed) continue;
        // A behaviour that never awoke, for example on an object that was never active, gets no
        // onDestroy().
        for (auto& c : o->m_components)
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->m_awoken && !c->m_destroyed) b->onDestroy();
    }
    for (GameObject* o : subtree) {
        for (auto& c : o->m_components) {
            if (c->m_destroyed) continue;
            if (c->m_attached) c->onDetach();
            c->m_destroyed = true;
            untrackBehaviour(*c);
        }
        o->m_destroyed = true;
    }
    // Only the top object is linked to a parent that lives on; the links inside the subtree go
    // away with it.
    object.transform().detachFromParent();
}

void World::destroyComponentNow(Component& component) {
    if (component.m_destroyed) return;
    // The erase below may drop the list's reference, the last one, while the component is still in
    // use here.
    auto keepAlive = component.sharedFromThis();
    if (auto* b = dynamic_cast<Behaviour*>(&component); b && b->m_awoken) b->onDestroy();
    if (component.m_attached) component.onDetach();
    component.m_destroyed = true;
    untrackBehaviour(component);
    auto& list = component.m_gameObject->m_components;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& c) { return c->m_destroyed; }), list.end());
}

GameObject* World::find(const std::string& name, bool includeInactive) const {
    // The first match in creation order wins when several objects share a name.
    for (auto& object : m_objects)
        if (!object->isDestroyed() && object->name() == name && (includeInactive || object->activeInHierarchy()))
            return object.get();
    return nullptr;
}

GameObject* World::findWithTag(const std::string& tag) const {
    for (auto& object : m_objects)
        if (!object->isDestroyed() && object->activeInHierarchy() && object->compareTag(tag)) return object.get();
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& object : m_objects)
        if (!object->isDestroyed() && object->activeInHierarchy() && object->compareTag(tag)) out.push_back(object.get());
    return out;
}

std::vector<GameObject*> World::objects() const {
    std::vector<GameObject*> out;
    out.reserve(m_objects.size());
    for (auto& object : m_objects)
        if (!object->isDestroyed()) out.push_back(object.get());
    return out;
}

// ---------------------------------------------------------------- activity

void World::attachComponent(Component& component) {
    // Makes attaching happen at most once. SceneBuilder::build() does the same steps itself, but
    // as separate passes over a whole scene.
    if (component.m_attached || component.m_destroyed) return;
    component.m_attached = true;
    component.m_lastActive = component.isActiveAndEnabled();
    component.onAttach();
    awakeIfActive(component.gameObject());
}

void World::awakeIfActive(GameObject& object) {
    // An inactive object is left unawoken; refreshActive() comes back here when its activity
    // changes.
    if (!object.activeInHierarchy()) return;
    auto keepAlive = object.sharedFromThis();
    // Copy: awake may add components or destroy the object.
    auto components = object.m_components;
    for (auto& c : components) {
        if (object.isDestroyed()) return;
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || b->m_awoken || !c->m_attached || c->m_destroyed) continue;
        // Set before the hook, so an awake() that switches its own object off and on does not get
        // a second call.
        b->m_awoken = true;
        b->awake();
    }
}

void World::refreshActive(GameObject& root) {
    std::vector<std::shared_ptr<GameObject>> subtree;
    // The subtree is collected and held before the first hook runs, so hooks cannot disturb the
    // walk or free an object still to be visited.
    forSubtree(root, [&](GameObject& o) { subtree.push_back(o.sharedFromThis()); });
    for (auto& held : subtree) {
        GameObject& object = *held;
        if (object.isDestroyed()) continue;
        auto components = object.m_components;
        for (auto& c : components) {
            if (!c->m_attached || c->m_destroyed) continue;
            bool active = c->isActiveAndEnabled();
            // Compares effective states, so only real changes are reported. Switching off a parent
            // whose child was already inactive calls nothing on the child: its components had
            // false and still have false.
            if (active != c->m_lastActive) {
                c->m_lastActive = active;
                c->onActiveChanged(active);
            }
        }
        awakeIfActive(object);
    }
}

void World::notifyActiveChanged(GameObject& object, bool active) {
    // Components react before the observers are told, so observers see the world after the hooks
    // have run.
    refreshActive(object);
    for (auto* observer : m_observers) observer->onActiveChanged(object, active);
}

void World::hierarchyChanged(GameObject& object) { refreshActive(object); }

void World::notifySound(const std::string& clip, GameObject& source) {
    for (auto* observer : m_observers) observer->onSoundPlayed(clip, source);
}

void World::setSoundOn(bool on) {
    if (on == m_soundOn) return;
    m_soundOn = on;
    for (auto* observer : m_observers) observer->onSoundSwitched(on);
}

void World::addObserver(WorldObserver* observer) { m_observers.push_back(observer); }

void World::removeObserver(WorldObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// ---------------------------------------------------------------- frame

void World::frame(float seconds) {
    // A stall of 0.25 s counts as 0.1 s and a negative duration as 0. The virtual clock and game
    // time advance by the same clamped value.
    float dt = std::clamp(seconds, 0.0f, Time::kMaxDeltaTime);
    if (m_virtualClock) m_virtualClock->advance(dt);
    m_time.m_deltaTime = dt;
    m_time.m_time += dt;
    ++m_time.m_frameCount;
    // Set after the count goes up, so events of the first frame carry number 1.
    platform::Services::events().setFrame(m_time.m_frameCount);

    // 1. input
    for (const std::string& click : m_input.beginFrame()) clickButton(click);
    // 2. main-thread queue
    mainQueue().drain();
    // 3. start
    runStarts();
    // 4. update
    runUpdates();
    // 5. step sequences
    platform::Services::http().poll();
    // Comes after the HTTP poll, so a request that the poll completes can resume its waiting
    // sequence in this same frame.
    m_scheduler.tick(m_time.m_frameCount);
    // 6. physics
    if (m_physics) {
        const auto physicsStart = std::chrono::steady_clock::now();
        m_physics->simulate(*this, dt);
        m_lastPhysicsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - physicsStart).count();
    }
    // 7. end of frame
    endOfFrame();
}

// ---------------------------------------------------------------- behaviours

void World::BehaviourList::insert(Behaviour& behaviour) {
    const BehaviourEntry entry{behaviour.m_objectOrder, behaviour.m_componentOrder, &behaviour};
    // Inserting at the sorted place lets a component added late to an old object run beside that
    // object's others. Entries (3,7), (3,12) and (5,9) run in that order, although 12 was created
    // after 9.
    entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), entry);
}

void World::BehaviourList::clear(const Behaviour& behaviour) {
    const BehaviourEntry key{behaviour.m_objectOrder, behaviour.m_componentOrder, nullptr};
    auto it = std::lower_bound(entries.begin(), entries.end(), key);
    // An entry that is already cleared holds null and fails this test, so cleared is not counted
    // twice.
    if (it == entries.end() || it->behaviour != &behaviour) return;
    // The entry is emptied and not erased: runUpdates() walks by index, and erasing would shift
    // the next behaviour into a place already visited.
    it->behaviour = nullptr;
    ++cleared;
}

void World::BehaviourList::compact() {
    if (cleared == 0) return;
    std::erase_if(entries, [](const BehaviourEntry& e) { return e.behaviour == nullptr; });
    cleared = 0;
}

void World::trackBehaviour(Behaviour& behaviour) {
    behaviour.m_objectOrder = behaviour.gameObject().m_order;
    behaviour.m_componentOrder = m_nextComponentOrder++;
    m_toStart.insert(behaviour);
}

void World::untrackBehaviour(Component& component) {
    // m_started tells which list holds the behaviour, because runStarts() sets it together with
    // the move.
    auto* behaviour = dynamic_cast<Behaviour*>(&component);
    if (!behaviour) return;
    (behaviour->m_started ? m_toUpdate : m_toStart).clear(*behaviour);
}

// Both passes visit behaviours in frame order and keep each one (and its
// object) alive through its hook: a hook may create, destroy or deactivate
// objects and components.
void World::runStarts() {
    // As if every object of the frame's start were visited in turn, each
    // with the components it has when its turn comes: objects made during
    // the pass wait for the next frame, and so do components added to an
    // object whose turn has come.
    const uint64_t lastObject = m_nextObjectOrder;
    uint64_t object = 0;
    uint64_t componentsBefore = 0;
    // The position is kept as a value and not as an iterator, because start() may insert into
    // m_toStart and invalidate iterators. Each round searches for the first entry after it.
    BehaviourEntry cursor;
    for (;;) {
        auto it = std::upper_bound(m_toStart.entries.begin(), m_toStart.entries.end(), cursor);
        while (it != m_toStart.entries.end() && !it->behaviour) ++it;
        if (it == m_toStart.entries.end() || it->object >= lastObject) break;
        cursor = *it;
        if (it->object != object) {
            object = it->object;
            // Taken when the object's turn comes. If the next number is 20 then, a component added
            // by one of the object's start() hooks gets 20 or more and is passed over until the
            // next frame.
            componentsBefore = m_nextComponentOrder;
        }
        Behaviour& b = *it->behaviour;
        // Passed over but left in the list, so a behaviour that is inactive now is tried again in
        // later frames.
        if (it->component >= componentsBefore || !b.m_awoken || !b.isActiveAndEnabled()) continue;
        it->behaviour = nullptr;
        ++m_toStart.cleared;
        // The move is complete before start() runs, so a behaviour destroyed in its own start() is
        // found in m_toUpdate. The update pass follows in the same frame, so its first update()
        // comes right after the starts.
        b.m_started = true;
        m_toUpdate.insert(b);
        auto keepComponent = b.sharedFromThis();
        auto keepObject = b.gameObject().sharedFromThis();
        b.start();
    }
    m_toStart.compact();
}

void World::runUpdates() {
    // Nothing starts during this pass, so the list only loses entries.
    for (size_t i = 0; i < m_toUpdate.entries.size(); ++i) {
        // Null marks a behaviour destroyed earlier in this pass or since the last compact().
        Behaviour* b = m_toUpdate.entries[i].behaviour;
        if (!b || !b->isActiveAndEnabled()) continue;
        auto keepComponent = b->sharedFromThis();
        auto keepObject = b->gameObject().sharedFromThis();
        b->update();
    }
    m_toUpdate.compact();
}

void World::endOfFrame() {
    // The queue is emptied into a local first, so a destroy() called from a hook below waits for
    // the next frame and does not grow the list being walked.
    auto components = std::move(m_pendingComponentDestroy);
    m_pendingComponentDestroy.clear();
    for (auto& weak : components)
        if (auto c = weak.lock()) destroyComponentNow(*c);
    auto objects = std::move(m_pendingDestroy);
    m_pendingDestroy.clear();
    for (auto& weak : objects)
        if (auto o = weak.lock(); o && !o->isDestroyed()) destroyTree(*o);
    if (!objects.empty()) compactObjects();
    if (m_requestedScene) {
        int index = *m_requestedScene;
        // Cleared before loading, so a hook of the new scene can ask for another scene, which is
        // then loaded at the end of the next frame.
        m_requestedScene.reset();
        loadSceneNow(index);
    }
}

void World::setPhysics(std::unique_ptr<PhysicsSystem> physics) { m_physics = std::move(physics); }

// ---------------------------------------------------------------- UI

bool World::clickButton(const std::string& buttonName) {
    for (auto& object : m_objects) {
        if (object->isDestroyed() || !object->activeInHierarchy() || object->name() != buttonName) continue;
        auto* button = object->getComponent<UIButton>();
        // An object with the right name but no usable button does not end the search; a later one
        // of the same name can still take the click.
        if (!button || !button->isActiveAndEnabled()) continue;
        for (auto* observer : m_observers) observer->onButtonClicked(buttonName);
        return button->click();
    }
    return false;
}

Camera* World::mainCamera() const {
    Camera* first = nullptr;
    for (auto& object : m_objects) {
        if (object->isDestroyed() || !object->activeInHierarchy()) continue;
        auto* camera = object->getComponent<Camera>();
        if (!camera || !camera->enabled()) continue;
        // A tagged camera wins wherever it stands in the list; otherwise the first enabled one is
        // used, and null means there is none.
        if (object->compareTag("MainCamera")) return camera;
        if (!first) first = camera;
    }
    return first;
}

// ---------------------------------------------------------------- scenes

void World::loadScene(int buildIndex) { m_requestedScene = buildIndex; }

bool World::loadSceneNow(int buildIndex) {
    auto& log = platform::Services::log();
    // Valid indices run from 0 to count() - 1, so with three scenes 3 is refused and the current
    // scene stays.
    if (buildIndex < 0 || buildIndex >= m_buildOrder.count()) {
        log.error("scene load: no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    const std::string& path = m_buildOrder.path(buildIndex);
    // The whole file is checked before the current scene goes.
    SceneJson scene;
    const SceneCheck check = readSceneFile(path, scene);
    if (!check.ok) {
        log.error("scene load: " + path + " refused: " + check.summary());
        return false;
    }

    // Unload: every root not kept goes, with its children and sequences.
    auto roots = m_objects;
    // m_keep matters on roots only, which is where dontDestroyOnLoad() sets it; children of a kept
    // root stay with it.
    for (auto& object : roots)
        if (!object->isDestroyed() && !object->transform().parent() && !object->m_keep) destroyTree(*object);
    compactObjects();
    m_pendingDestroy.clear();
    m_pendingComponentDestroy.clear();

    m_activeBuildIndex = buildIndex;
    // The name is read before the document is moved away on the next line. Both are set before
    // build(), so hooks run during it already see the new scene as active.
    m_activeSceneName = scene.value("name", path);
    m_activeSceneData = std::move(scene);
    SceneBuilder(*this, *m_registry).build(m_activeSceneData);
    for (auto* observer : m_observers) observer->onSceneLoaded(buildIndex, m_activeSceneName);
    return true;
}

// Adds a document's objects to the world without unloading anything or changing the active scene.
// A document that fails the check adds nothing; build() warnings are only logged, and the call
// still succeeds.
platform::Status World::instantiateScene(const SceneJson& scene) {
    const SceneCheck check = checkSceneDocument(scene);
    if (!check.ok) return platform::fail(check.summary());
    SceneBuilder(*this, *m_registry).build(scene);
    return {};
}

}  // namespace engine
