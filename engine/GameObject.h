#pragma once
// Scene objects, their transforms and their components.
//
// Ownership: the World owns every GameObject; a GameObject owns its
// components. Code outside the engine keeps Ref<> handles, never raw pointers
// across frames. Everything here is main-thread only.
//
// Lifetime of a component (hook order, see docs/ARCHITECTURE.md):
//   construct -> fields set (scene file or code) -> onAttach()
//   -> awake() the first time its object is active in the hierarchy
//   -> start() before the first update() in which it is enabled and active
//   -> update() every frame while enabled and active
//   -> onDestroy() -> onDetach() when it or its object is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

class World;
class GameObject;
class Component;
class Collider;  // engine/physics

constexpr int kDefaultLayer = 0;
constexpr int kIgnoreRaycastLayer = 2;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return m_owner; }

    // Local (relative to the parent).
    const Vec3& localPosition() const { return m_localPosition; }
    const Quat& localRotation() const { return m_localRotation; }
    const Vec3& localScale() const { return m_localScale; }
    Vec3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(Quat::euler(degrees)); }
    void setLocalScale(const Vec3& s);

    // World.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setEulerAngles(const Vec3& degrees) { setRotation(Quat::euler(degrees)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Rotate by Euler degrees about the object's own axes (Space::Self) or
    // about the world's axes (Space::World).
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    // Move by `delta`, given in the object's own axes or in world axes.
    void translate(const Vec3& delta, Space space = Space::Self);

    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;

    // Hierarchy; children stay in the order they were added.
    Transform* parent() const { return m_parent; }
    void setParent(Transform* parent, bool worldPositionStays = true);
    // Moves this transform behind its siblings (UI: drawn on top of them).
    void setAsLastSibling();
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform& child(int index) const { return *m_children.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return m_children; }
    Transform* find(const std::string& childName) const;  // direct children

    // Grows whenever this transform or an ancestor changes: physics pushes a
    // moved static or kinematic collider to its world when this differs.
    uint64_t hierarchyVersion() const;

private:
    friend class World;
    friend class SceneBuilder;
    void detachFromParent();
    void changed();  // a new version, and the physics told if it watches
    GameObject& m_owner;
    Vec3 m_localPosition{};
    Quat m_localRotation{};
    Vec3 m_localScale{1, 1, 1};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
    uint64_t m_version = 0;
};

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    World& world() const;

    // Renderers, colliders and behaviours all have this flag.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool isDestroyed() const;

    template <class T>
    T* getComponent() const;

    std::shared_ptr<Component> sharedFromThis() { return shared_from_this(); }

protected:
    Component() = default;
    // System hooks (physics, rendering). onAttach runs once the component is
    // configured: after addComponent in code, after every field in a scene.
    virtual void onAttach() {}
    virtual void onDetach() {}
    // isActiveAndEnabled() changed.
    virtual void onActiveChanged(bool /*activeAndEnabled*/) {}

private:
    friend class GameObject;
    friend class World;
    friend class SceneBuilder;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_destroyed = false;
    bool m_attached = false;
    bool m_lastActive = false;
};

struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Vec3 point{};                      // a contact point in world space
    Vec3 normal{};                     // contact normal, pointing towards this object
};

// A component with the gameplay hooks. Physics hooks are called during the
// physics step, on every behaviour of the object whose collider took part
// (enabled or not, as game engines do; see docs/ARCHITECTURE.md).
class Behaviour : public Component {
public:
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onDestroy() {}

private:
    friend class World;
    bool m_awoken = false;
    bool m_started = false;
    // Its place in the frame's order: its object's creation order, then the
    // order components were added (World's lists of behaviours).
    uint64_t m_objectOrder = 0;
    uint64_t m_componentOrder = 0;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return m_world; }
    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool compareTag(const std::string& tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void setLayer(int layer) { m_layer = layer; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    bool isDestroyed() const { return m_destroyed; }
    bool keptAcrossLoads() const { return m_keep; }
    // While set, every change of this object's own transform is reported to
    // the world's physics (PhysicsSystem::transformChanged): the physics
    // stops looking at the transforms of objects at rest.
    void watchTransform(bool on) { m_transformWatched = on; }

    // Adds a component; in code, set its fields before or after, it is
    // attached (and awoken, if the object is active) at once.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *component;
        adoptComponent(component, true);
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : m_components)
            if (!c->m_destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren() const;  // self first, then children depth-first
    const std::vector<std::shared_ptr<Component>>& components() const { return m_components; }

    std::shared_ptr<GameObject> sharedFromThis() { return shared_from_this(); }

    // Used by the scene loader: adds without attaching; the loader runs
    // onAttach() once every field of the scene is set.
    void adoptComponent(std::shared_ptr<Component> component, bool attachNow);

private:
    friend class World;
    friend class Transform;
    friend class SceneBuilder;
    World& m_world;
    uint64_t m_order = 0;  // creation order in its world
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = kDefaultLayer;
    bool m_activeSelf = true;
    bool m_destroyed = false;
    bool m_keep = false;
    bool m_transformWatched = false;
    Transform m_transform;
    std::vector<std::shared_ptr<Component>> m_components;
};

template <class T>
T* Component::getComponent() const {
    return m_gameObject->getComponent<T>();
}

template <class T>
T* GameObject::getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto* child : m_transform.children())
        if (auto* t = child->gameObject().getComponentInChildren<T>()) return t;
    return nullptr;
}

}  // namespace engine
