#pragma once
// Scenes as data: JSON files listed in build order, built through a registry
// of component types that sets fields by name.
//
// Build order: <assets>/scenes/build.json, {"scenes": ["start.json", ...]};
// the index in that list is the scene's build index.
//
// Scene file (docs/scene-format.md has the whole format):
//   {"name": "level01", "objects": [
//     {"name": "Ball", "tag": "Player", "layer": 0, "active": true,
//      "position": [0, 0.5, 0], "euler": [0, 90, 0], "scale": [1, 1, 1],
//      "components": [{"type": "SphereCollider", "radius": 0.5},
//                     {"type": "PlayerControl", "enabled": false, "speed": 8}],
//      "children": [ ...objects... ]}],
//    ...any other top-level member is data for tools and tests}
// A field that refers to an object is {"ref": "ObjectName"} (the first object
// of that name in the scene, active or not); a field of a component type
// takes the same form and resolves to that object's component of the field's
// type.
//
// Files are read, checked and built by engine/SceneBuilder.h. Load order:
// every object is created (inactive ones too), then every field is set (so
// references always resolve), then components attach and awake runs on
// active objects in file order.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Rendering.h"
#include "platform/Result.h"

namespace engine {

using SceneJson = nlohmann::json;

// Resolves references while a scene is being built; collects errors.
class SceneContext {
public:
    GameObject* findObject(const std::string& name) const;
    void error(const std::string& message) { errors.push_back(message); }

    std::vector<std::string> errors;
    std::vector<GameObject*> objects;  // every object of the scene, in file order
    const class ComponentRegistry* registry = nullptr;
};

// Field readers: false (and the field unchanged) when the value has the wrong shape.
bool readValue(const SceneJson& j, float& out, SceneContext& ctx);
bool readValue(const SceneJson& j, int& out, SceneContext& ctx);
bool readValue(const SceneJson& j, bool& out, SceneContext& ctx);
bool readValue(const SceneJson& j, std::string& out, SceneContext& ctx);
bool readValue(const SceneJson& j, Vec2& out, SceneContext& ctx);
bool readValue(const SceneJson& j, Vec3& out, SceneContext& ctx);
bool readValue(const SceneJson& j, Color& out, SceneContext& ctx);
bool readValue(const SceneJson& j, Mesh& out, SceneContext& ctx);
bool readValue(const SceneJson& j, std::vector<Vec3>& out, SceneContext& ctx);
bool readValue(const SceneJson& j, Ref<GameObject>& out, SceneContext& ctx);
template <class T>
bool readValue(const SceneJson& j, Ref<T>& out, SceneContext& ctx);

struct ComponentType {
    std::string name;
    std::function<std::shared_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    std::map<std::string, std::function<bool(Component&, const SceneJson&, SceneContext&)>> fields;
    std::map<std::string, std::function<void(Component&)>> methods;
};

class ComponentRegistry;

template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& type) : m_type(type) {}
    template <class F>
    ComponentTypeBuilder& field(const std::string& name, F T::*member) {
        m_type.fields[name] = [member](Component& c, const SceneJson& j, SceneContext& ctx) {
            return readValue(j, static_cast<T&>(c).*member, ctx);
        };
        return *this;
    }
    ComponentTypeBuilder& setter(const std::string& name,
                                 std::function<bool(T&, const SceneJson&, SceneContext&)> set) {
        m_type.fields[name] = [set](Component& c, const SceneJson& j, SceneContext& ctx) {
            return set(static_cast<T&>(c), j, ctx);
        };
        return *this;
    }
    ComponentTypeBuilder& method(const std::string& name, void (T::*fn)()) {
        m_type.methods[name] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }

private:
    ComponentType& m_type;
};

class ComponentRegistry {
public:
    template <class T>
    ComponentTypeBuilder<T> add(const std::string& name) {
        ComponentType& type = m_types[name];
        type.name = name;
        type.create = [] { return std::make_shared<T>(); };
        type.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        return ComponentTypeBuilder<T>(type);
    }
    const ComponentType* find(const std::string& name) const;
    std::vector<std::string> names() const;

    // The registry every program fills at start-up (engine types are in it
    // from the start; game, SDK and physics add theirs).
    static ComponentRegistry& global();

private:
    std::map<std::string, ComponentType> m_types;
};

// Registers the engine's own types: Camera, MeshRenderer, LineRenderer,
// AudioSource, UIRect, UIPanel, UIText, UIButton.
void registerEngineComponents(ComponentRegistry& registry);

template <class T>
bool readValue(const SceneJson& j, Ref<T>& out, SceneContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) return false;
    std::string objectName = j["ref"].template get<std::string>();
    GameObject* object = ctx.findObject(objectName);
    if (!object) {
        ctx.error("no object named '" + objectName + "'");
        return false;
    }
    T* component = object->getComponent<T>();
    if (!component) {
        ctx.error("object '" + objectName + "' has no component of the referenced type");
        return false;
    }
    out = Ref<T>(component);
    return true;
}

// The build order of a game: scene file paths by build index.
class BuildOrder {
public:
    // Reads <scenesDir>/build.json; fails (with the reason) when it cannot.
    platform::Status load(const std::string& scenesDir);
    void setScenes(std::vector<std::string> paths) { m_paths = std::move(paths); }
    int count() const { return static_cast<int>(m_paths.size()); }
    const std::string& path(int index) const { return m_paths.at(static_cast<size_t>(index)); }

private:
    std::vector<std::string> m_paths;
};

}  // namespace engine
