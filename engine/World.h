#pragma once
// The world: every live object, the frame loop, scenes, time, input, step
// sequences, the main-thread queue and the physics seam.
//
// Frame order (World::frame), fixed:
//   1. input        raw input -> this frame's transitions; queued button clicks run
//   2. main queue   work posted by other threads runs
//   3. start        start() of behaviours that are enabled and active and not started
//   4. update       update() of enabled behaviours on active objects, in creation order
//   5. sequences    HTTP requests are polled, then waiting step sequences resume
//   6. physics      fixed steps with their collision and trigger callbacks
//   7. end of frame objects destroyed with destroy() go; a requested scene load runs
//   (8. draw        the frontend draws the world after frame() returns)
// Objects created during a frame take part from the next stage that reaches
// them (a behaviour created in update starts in the next frame).
//
// Main thread only, except mainQueue().post().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/MainThreadQueue.h"
#include "engine/PhysicsSystem.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Time.h"

namespace platform {
class ManualClock;
}

namespace engine {

// Observers see what the world does (the events file, the frontend, tests).
class WorldObserver {
public:
    virtual ~WorldObserver() = default;
    virtual void onSceneLoaded(int /*buildIndex*/, const std::string& /*name*/) {}
    virtual void onActiveChanged(GameObject& /*object*/, bool /*active*/) {}
    virtual void onButtonClicked(const std::string& /*buttonName*/) {}
    // Every one-shot, heard or not: the world's soundOn() says which.
    virtual void onSoundPlayed(const std::string& /*clip*/, GameObject& /*source*/) {}
    // The sound was switched on or off; off stops every clip still playing.
    virtual void onSoundSwitched(bool /*on*/) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // At the end of this frame (stage 7).
    void destroy(GameObject& object);
    void destroy(Component& component);
    // Now: hooks run, the object and its children are gone when this returns.
    void destroyImmediate(GameObject& object);
    // Keeps a root object (and its children) across scene loads.
    void dontDestroyOnLoad(GameObject& object);

    // Find: active objects only unless includeInactive.
    GameObject* find(const std::string& name, bool includeInactive = false) const;
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& object : m_objects) {
            if (object->isDestroyed() || (!includeInactive && !object->activeInHierarchy())) continue;
            for (T* c : object->getComponents<T>()) out.push_back(c);
        }
        return out;
    }
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        auto all = findComponents<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    // Every live object, in creation order.
    std::vector<GameObject*> objects() const;

    // ---- frame
    // Runs one frame of `seconds` (clamped to Time::kMaxDeltaTime).
    void frame(float seconds);
    Time& time() { return m_time; }
    const Time& time() const { return m_time; }
    Input& input() { return m_input; }
    Screen& screen() { return m_screen; }
    const Screen& screen() const { return m_screen; }
    Scheduler& sequences() { return m_scheduler; }
    MainThreadQueue& mainQueue() { return MainThreadQueue::global(); }
    // Advanced by each frame's duration at the start of the frame (headless
    // runs: virtual wall and monotonic time).
    void setVirtualClock(platform::ManualClock* clock) { m_virtualClock = clock; }

    // ---- physics
    void setPhysics(std::unique_ptr<PhysicsSystem> physics);
    PhysicsSystem* physics() const { return m_physics.get(); }
    // Wall-clock seconds the last frame's physics stage took (frame
    // statistics; no game rule reads it).
    double lastPhysicsSeconds() const { return m_lastPhysicsSeconds; }

    // ---- scenes
    void setBuildOrder(BuildOrder order) { m_buildOrder = std::move(order); }
    const BuildOrder& buildOrder() const { return m_buildOrder; }
    ComponentRegistry& registry() { return *m_registry; }
    void setRegistry(ComponentRegistry& registry) { m_registry = &registry; }
    // Deferred to the end of the frame; a later request in the same frame wins.
    void loadScene(int buildIndex);
    // Now: reads and checks the whole file (engine/SceneBuilder.h), then
    // replaces every object not kept. False, with one error line and the
    // current scene untouched, when the index or the file is bad.
    bool loadSceneNow(int buildIndex);
    // Checks the document and builds its objects into the world without
    // unloading anything; fails (with the check's summary) when the check fails.
    platform::Status instantiateScene(const SceneJson& scene);
    int activeBuildIndex() const { return m_activeBuildIndex; }
    const std::string& activeSceneName() const { return m_activeSceneName; }
    const SceneJson& activeSceneData() const { return m_activeSceneData; }

    // ---- UI
    // Clicks the active button object named so; false when there is none.
    bool clickButton(const std::string& buttonName);
    Camera* mainCamera() const;

    // ---- sound
    // Off: every clip still playing stops at once and later one-shots are
    // not heard; observers still hear of each (onSoundPlayed), so a run's
    // events keep the clips that would have played. On at start.
    void setSoundOn(bool on);
    bool soundOn() const { return m_soundOn; }

    // ---- observers
    void addObserver(WorldObserver* observer);
    void removeObserver(WorldObserver* observer);
    const std::vector<WorldObserver*>& observers() const { return m_observers; }

    // Called by GameObject/Component (not for general use).
    void notifyActiveChanged(GameObject& object, bool active);
    void hierarchyChanged(GameObject& object);
    void notifySound(const std::string& clip, GameObject& source);
    void attachComponent(Component& component);
    void trackBehaviour(Behaviour& behaviour);

private:
    friend class SceneBuilder;
    // The frame's behaviours in frame order (object creation order, then
    // component order): those not started yet and those started. A behaviour
    // that goes is cleared from its list (behaviour none) and the list is
    // compacted after the next pass.
    struct BehaviourEntry {
        uint64_t object = 0;
        uint64_t component = 0;
        Behaviour* behaviour = nullptr;
        bool operator<(const BehaviourEntry& other) const {
            return object != other.object ? object < other.object : component < other.component;
        }
    };
    struct BehaviourList {
        std::vector<BehaviourEntry> entries;
        size_t cleared = 0;
        void insert(Behaviour& behaviour);
        void clear(const Behaviour& behaviour);
        void compact();
    };
    void untrackBehaviour(Component& component);
    void runStarts();
    void runUpdates();
    void endOfFrame();
    // Destroys the object and its subtree with their hooks and drops them from
    // the object list. destroyTree leaves the list for one compactObjects()
    // after a whole batch (a scene's unload): linear in the objects, where a
    // pass over the list per object is quadratic.
    void destroyNow(GameObject& object);
    void destroyTree(GameObject& object);
    void compactObjects();
    void destroyComponentNow(Component& component);
    void refreshActive(GameObject& object);
    void awakeIfActive(GameObject& object);

    std::vector<std::shared_ptr<GameObject>> m_objects;
    uint64_t m_nextObjectOrder = 1;
    uint64_t m_nextComponentOrder = 1;
    BehaviourList m_toStart;
    BehaviourList m_toUpdate;
    std::vector<std::weak_ptr<GameObject>> m_pendingDestroy;
    std::vector<std::weak_ptr<Component>> m_pendingComponentDestroy;
    Time m_time;
    Input m_input;
    Screen m_screen;
    Scheduler m_scheduler;
    std::unique_ptr<PhysicsSystem> m_physics;
    double m_lastPhysicsSeconds = 0;
    platform::ManualClock* m_virtualClock = nullptr;
    BuildOrder m_buildOrder;
    ComponentRegistry* m_registry;
    std::optional<int> m_requestedScene;
    int m_activeBuildIndex = -1;
    std::string m_activeSceneName;
    SceneJson m_activeSceneData;
    std::vector<WorldObserver*> m_observers;
    bool m_soundOn = true;
};

}  // namespace engine
