/*
 * Turns scene JSON into typed values on components. The readValue overloads each check one shape
 * and write their target only on success; registerEngineComponents ties field names to members,
 * and so to the overload for the member's type, or to a custom setter. References and onClick
 * entries are looked up through the SceneContext, so its objects and registry must be filled
 * before fields are set. BuildOrder::load separately reads the list of scene files.
 */
#include "engine/Scene.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Audio.h"
#include "engine/Camera.h"
#include "engine/UI.h"
#include "platform/Json.h"

namespace engine {

// Scans from the front of objects, so with duplicate names the first one wins; null when there is
// none.
GameObject* SceneContext::findObject(const std::string& name) const {
    for (GameObject* object : objects)
        if (object->name() == name) return object;
    return nullptr;
}

namespace {
// A number that a float holds (a larger one would not convert).
bool isFloat(const SceneJson& j) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    return d >= -std::numeric_limits<float>::max() && d <= std::numeric_limits<float>::max();
}
}  // namespace

bool readValue(const SceneJson& j, float& out, SceneContext&) {
    if (!isFloat(j)) return false;
    out = j.get<float>();
    return true;
}

bool readValue(const SceneJson& j, int& out, SceneContext&) {
    // Tested before the signed read below: 18446744073709551615 taken as int64_t would become -1
    // and pass the range check. A number written as 3.0 is floating point and is refused by the
    // next test.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        return false;
    if (!j.is_number_integer()) return false;
    const int64_t n = j.get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(n);
    return true;
}

bool readValue(const SceneJson& j, bool& out, SceneContext&) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

bool readValue(const SceneJson& j, std::string& out, SceneContext&) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

namespace {
bool readFloats(const SceneJson& j, float* out, size_t n, size_t minimum) {
    if (!j.is_array() || j.size() < minimum || j.size() > n) return false;
    // All elements are checked before any is written, so a bad one leaves out untouched. With
    // fewer than n elements, the rest of out keeps what the caller put there.
    for (size_t i = 0; i < j.size(); ++i)
        if (!isFloat(j[i])) return false;
    for (size_t i = 0; i < j.size(); ++i) out[i] = j[i].get<float>();
    return true;
}
}  // namespace

bool readValue(const SceneJson& j, Vec2& out, SceneContext&) {
    float v[2];
    if (!readFloats(j, v, 2, 2)) return false;
    out = {v[0], v[1]};
    return true;
}

bool readValue(const SceneJson& j, Vec3& out, SceneContext&) {
    float v[3];
    if (!readFloats(j, v, 3, 3)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool readValue(const SceneJson& j, Color& out, SceneContext&) {
    // Alpha is optional: [1, 0, 0] meets the minimum of three and keeps the preset 1, giving
    // opaque red.
    float v[4] = {1, 1, 1, 1};
    if (!readFloats(j, v, 4, 3)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool readValue(const SceneJson& j, Mesh& out, SceneContext&) {
    if (!j.is_string()) return false;
    const std::string name = j.get<std::string>();
    if (name == "Cube") out = Mesh::Cube;
    else if (name == "Sphere") out = Mesh::Sphere;
    else if (name == "Plane") out = Mesh::Plane;
    else if (name == "Cylinder") out = Mesh::Cylinder;
    else return false;
    return true;
}

bool readValue(const SceneJson& j, std::vector<Vec3>& out, SceneContext& ctx) {
    if (!j.is_array()) return false;
    // Collected aside so that a bad third point doesn't leave out holding only the first two.
    std::vector<Vec3> values;
    for (const auto& element : j) {
        Vec3 v;
        if (!readValue(element, v, ctx)) return false;
        values.push_back(v);
    }
    out = std::move(values);
    return true;
}

bool readValue(const SceneJson& j, Ref<GameObject>& out, SceneContext& ctx) {
    // An explicit null is a valid value that clears the reference, unlike an unknown name, which
    // fails and records an error.
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    // The contains test must come before the lookup: operator[] on a const JSON object requires
    // the key to exist.
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) return false;
    const std::string name = j["ref"].get<std::string>();
    GameObject* object = ctx.findObject(name);
    if (!object) {
        ctx.error("no object named '" + name + "'");
        return false;
    }
    out = Ref<GameObject>(object);
    return true;
}

// The pointer goes into a std::map node, which later add calls don't move, so it stays good as the
// registry grows.
const ComponentType* ComponentRegistry::find(const std::string& name) const {
    auto it = m_types.find(name);
    return it == m_types.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [name, type] : m_types) out.push_back(name);
    return out;
}

ComponentRegistry& ComponentRegistry::global() {
    // Built once, on the first call, with the engine types already in it. registerEngineComponents
    // must work on its parameter; calling global() from there would re-enter this initialization.
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        registerEngineComponents(r);
        return r;
    }();
    return registry;
}

namespace {
bool readAlign(const SceneJson& j, TextAlign& out) {
    if (!j.is_string()) return false;
    const std::string a = j.get<std::string>();
    if (a == "left") out = TextAlign::Left;
    else if (a == "center") out = TextAlign::Center;
    else if (a == "right") out = TextAlign::Right;
    else return false;
    return true;
}

// "onClick": [{"target": {"ref": "Object"}, "component": "Type", "method": "Name"}, ...]
bool readClicks(UIButton& button, const SceneJson& j, SceneContext& ctx) {
    if (!j.is_array()) return false;
    for (const auto& call : j) {
        if (!call.is_object() || !call.contains("target") || !call.contains("component") || !call.contains("method"))
            return false;
        Ref<GameObject> target;
        if (!readValue(call["target"], target, ctx)) return false;
        const std::string typeName = call["component"].is_string() ? call["component"].get<std::string>() : "";
        const std::string methodName = call["method"].is_string() ? call["method"].get<std::string>() : "";
        const ComponentType* type = ctx.registry ? ctx.registry->find(typeName) : nullptr;
        if (!type) {
            ctx.error("onClick: unknown component type '" + typeName + "'");
            return false;
        }
        auto method = type->methods.find(methodName);
        if (method == type->methods.end()) {
            ctx.error("onClick: " + typeName + " has no method '" + methodName + "'");
            return false;
        }
        Component* component = nullptr;
        // The loop has no early exit, so with several matches the last component is taken.
        // isInstance is a dynamic_cast, so a component of a derived type counts too.
        for (auto& c : target->components())
            if (type->isInstance(*c)) component = c.get();
        if (!component) {
            ctx.error("onClick: object '" + target->name() + "' has no " + typeName);
            return false;
        }
        // The listener holds only a weak handle: once the component is destroyed the click does
        // nothing, and the button doesn't keep it alive. fn is a copy, independent of the registry
        // entry.
        Ref<Component> weak(component);
        auto fn = method->second;
        button.addListener([weak, fn] {
            if (Component* c = weak.get()) fn(*c);
        });
    }
    return true;
}
}  // namespace

// The strings are the names scene files use, so renaming one breaks files that mention it, while a
// C++ member can be renamed freely.
void registerEngineComponents(ComponentRegistry& registry) {
    registry.add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("fitAspect", &Camera::fitAspect)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background);
    registry.add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("castShadows", &MeshRenderer::castShadows);
    registry.add<LineRenderer>("LineRenderer")
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color)
        .setter("positions", [](LineRenderer& line, const SceneJson& j, SceneContext& ctx) {
            std::vector<Vec3> points;
            if (!readValue(j, points, ctx)) return false;
            // The count is set first because setPosition uses at(), which throws for an index past
            // the end. This also drops leftover points when the new list is shorter.
            line.setPositionCount(static_cast<int>(points.size()));
            for (size_t i = 0; i < points.size(); ++i) line.setPosition(static_cast<int>(i), points[i]);
            return true;
        });
    registry.add<AudioSource>("AudioSource").field("volume", &AudioSource::volume);
    registry.add<UIRect>("UIRect").field("anchorMin", &UIRect::anchorMin).field("anchorMax", &UIRect::anchorMax);
    registry.add<UIPanel>("UIPanel").field("color", &UIPanel::color);
    registry.add<UIText>("UIText")
        .field("text", &UIText::text)
        .field("fontSize", &UIText::fontSize)
        .field("color", &UIText::color)
        .setter("align", [](UIText& t, const SceneJson& j, SceneContext&) { return readAlign(j, t.align); });
    registry.add<UIButton>("UIButton")
        .field("color", &UIButton::color)
        .field("label", &UIButton::label)
        .field("interactable", &UIButton::interactable)
        .setter("onClick", readClicks);
}

platform::Status BuildOrder::load(const std::string& scenesDir) {
    const std::string path = scenesDir + "/build.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return platform::fail("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = platform::parseJsonAs<SceneJson>(text.str());
    if (!parsed.value) return platform::fail(path + " is not JSON: " + parsed.error);
    const SceneJson& j = *parsed.value;
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        return platform::fail(path + " is not {\"scenes\": [...]}");
    // Gathered aside and moved into m_paths at the end, so a failed load keeps the former list.
    // List position gives the build index: with scenesDir "scenes", ["a.json", "b.json"] makes
    // index 1 "scenes/b.json". The scene files themselves are not opened here.
    std::vector<std::string> paths;
    for (const auto& s : j["scenes"]) {
        if (!s.is_string()) return platform::fail(path + ": a scene entry is not a string");
        paths.push_back(scenesDir + "/" + s.get<std::string>());
    }
    m_paths = std::move(paths);
    return {};
}

}  // namespace engine
