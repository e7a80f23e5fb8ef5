/*
 * Turns scene bytes into live objects in two stages. The checking stage walks the parsed JSON,
 * collects shape errors and hands the document on only when there are none. The building stage
 * leans on that result: it reads the "objects" array and each component's "type" without testing
 * them again. Building goes in passes over a list of component and JSON entry pairs, so field
 * values, attach hooks and awake each start from the finished work of the pass before.
 */
#include "engine/SceneBuilder.h"

#include <climits>
#include <fstream>
#include <sstream>

#include "engine/World.h"
#include "platform/Json.h"
#include "platform/Services.h"

namespace engine {

// The separator goes in front of each message but the first, so "a" and "b" give "a; b" and an
// empty list gives an empty string.
std::string SceneCheck::summary() const {
    std::string out;
    for (const std::string& e : errors) out += (out.empty() ? "" : "; ") + e;
    return out;
}

namespace {

// Gathers errors over one walk of a document. finish() has to run once after the walk, because
// result.ok stays false until then.
class Checker {
public:
    SceneCheck result;

    void error(const std::string& message) {
        if (result.errors.size() < SceneCheck::kMaxErrors) result.errors.push_back(message);
        ++m_count;
    }
    void finish() {
        // m_count counts errors that were not stored too. With 12 errors the list keeps the first
        // 10 and gains "and 2 more", so it can hold 11 entries.
        if (m_count > SceneCheck::kMaxErrors)
            result.errors.push_back("and " + std::to_string(m_count - SceneCheck::kMaxErrors) + " more");
        result.ok = m_count == 0;
    }

    // Objects nest at most as deep as the document, which the reader limits.
    void object(const SceneJson& j, const std::string& at) {
        // One error stands for the whole value, and the caller's loop goes on with its siblings.
        if (!j.is_object()) {
            error(at + " is not an object");
            return;
        }
        // member() lets an absent key pass, since buildObject() has a default for it. A key that
        // is present with null fails these tests.
        member(j, at, "name", [](const SceneJson& v) { return v.is_string(); }, "a string");
        member(j, at, "tag", [](const SceneJson& v) { return v.is_string(); }, "a string");
        member(j, at, "layer", isInt, "an int");
        member(j, at, "active", [](const SceneJson& v) { return v.is_boolean(); }, "a boolean");
        for (const char* key : {"position", "euler", "scale"}) member(j, at, key, isThreeNumbers, "three numbers");
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) {
                error(at + ".components is not an array");
            } else {
                for (size_t i = 0; i < it->size(); ++i) {
                    const SceneJson& c = (*it)[i];
                    const std::string cat = at + ".components[" + std::to_string(i) + "]";
                    // Presence is tested before indexing, because c is const and indexing cannot
                    // add a missing member. A type name that no component has still passes here;
                    // buildObject() reports it.
                    if (!c.is_object()) error(cat + " is not an object");
                    else if (!c.contains("type") || !c["type"].is_string()) error(cat + ".type is not a string");
                }
            }
        }
        // The path grows with each level, so a bad grandchild is reported as, say,
        // "objects[0].children[2].children[1] is not an object".
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) error(at + ".children is not an array");
            else
                for (size_t i = 0; i < it->size(); ++i) object((*it)[i], at + ".children[" + std::to_string(i) + "]");
        }
    }

private:
    template <class F>
    void member(const SceneJson& j, const std::string& at, const char* key, F&& valid, const char* what) {
        auto it = j.find(key);
        if (it != j.end() && !valid(*it)) error(at + "." + key + " is not " + what);
    }
    static bool isInt(const SceneJson& v) {
        // Unsigned values are compared before any cast to a signed type, where a very large one
        // could turn negative. 3000000000 fails here against 2147483647, and 1.0 fails below
        // because it is not stored as an integer.
        if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX);
        if (!v.is_number_integer()) return false;
        const int64_t n = v.get<int64_t>();
        return n >= INT_MIN && n <= INT_MAX;
    }
    static bool isThreeNumbers(const SceneJson& v) {
        if (!v.is_array() || v.size() != 3) return false;
        for (const auto& e : v)
            if (!e.is_number()) return false;
        return true;
    }
    size_t m_count = 0;
};

}  // namespace

SceneCheck checkSceneDocument(const SceneJson& scene) {
    Checker check;
    if (!scene.is_object()) {
        check.error("not a JSON object");
    } else {
        if (scene.contains("name") && !scene["name"].is_string()) check.error("name is not a string");
        if (!scene.contains("objects") || !scene["objects"].is_array()) {
            check.error("the scene has no \"objects\" array");
        } else {
            const SceneJson& objects = scene["objects"];
            for (size_t i = 0; i < objects.size(); ++i) check.object(objects[i], "objects[" + std::to_string(i) + "]");
        }
    }
    check.finish();
    return check.result;
}

// A parse failure returns with ok still at its default of false. The caller's document is written
// only on success, so after a failure it holds what it held before.
SceneCheck checkScene(std::string_view bytes, SceneJson* document) {
    auto parsed = platform::parseJsonAs<SceneJson>(bytes);
    if (!parsed.value) {
        SceneCheck check;
        check.errors.push_back("not JSON: " + parsed.error);
        return check;
    }
    SceneCheck check = checkSceneDocument(*parsed.value);
    if (check.ok && document) *document = std::move(*parsed.value);
    return check;
}

SceneCheck readSceneFile(const std::string& path, SceneJson& document) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SceneCheck check;
        check.errors.push_back("cannot read the file");
        return check;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The temporary string lives until the call returns, which is as long as checkScene() needs
    // its view of the bytes.
    return checkScene(text.str(), &document);
}

// ---------------------------------------------------------------- build

std::vector<std::string> SceneBuilder::build(const SceneJson& scene) {
    SceneContext ctx;
    ctx.registry = &m_registry;
    Pending pending;
    for (const auto& j : scene["objects"]) buildObject(j, nullptr, ctx, pending);
    // Hooks below may destroy objects of this scene (a duplicate that removes itself).
    std::vector<std::shared_ptr<GameObject>> hold;
    // ctx.objects holds raw pointers. Without these shared ones the awake loop below could read an
    // object that an earlier hook had already freed.
    for (GameObject* object : ctx.objects) hold.push_back(object->sharedFromThis());

    // Fields, now that every object exists.
    for (auto& [component, entry] : pending) setFields(*component, *entry, ctx);
    // Attaching waits until all fields are set, so onAttach() sees the values from the file.
    // m_lastActive is recorded before the hook as the state that refreshActive() later compares
    // with.
    for (auto& [component, entry] : pending) {
        if (component->isDestroyed()) continue;
        component->m_attached = true;
        component->m_lastActive = component->isActiveAndEnabled();
        component->onAttach();
    }
    // Awake comes after the last attach, so an awake() that looks up another object of the scene
    // finds its components attached.
    for (GameObject* object : ctx.objects)
        if (!object->isDestroyed()) m_world.awakeIfActive(*object);

    auto& log = platform::Services::log();
    const std::string name = scene.value("name", std::string());
    for (const std::string& e : ctx.errors) log.warning("scene '" + name + "': " + e);
    return ctx.errors;
}

GameObject* SceneBuilder::buildObject(const SceneJson& j, Transform* parent, SceneContext& ctx, Pending& pending) {
    GameObject& object = m_world.createObject(j.value("name", std::string("GameObject")));
    ctx.objects.push_back(&object);
    if (parent) {
        // Both directions of the link are written together: the child's parent pointer and the
        // parent's child list, which thus keeps file order.
        object.transform().m_parent = parent;
        parent->m_children.push_back(&object.transform());
    }
    object.m_tag = j.value("tag", std::string("Untagged"));
    object.m_layer = j.value("layer", kDefaultLayer);
    object.m_activeSelf = j.value("active", true);
    Vec3 v;
    // When the value cannot be read, the setter is skipped and the transform keeps what it had.
    if (j.contains("position") && readValue(j["position"], v, ctx)) object.transform().setLocalPosition(v);
    if (j.contains("euler") && readValue(j["euler"], v, ctx)) object.transform().setLocalEulerAngles(v);
    if (j.contains("scale") && readValue(j["scale"], v, ctx)) object.transform().setLocalScale(v);
    if (j.contains("components")) {
        for (const auto& entry : j["components"]) {
            const std::string type = entry["type"].get<std::string>();
            const ComponentType* info = m_registry.find(type);
            if (!info) {
                ctx.error("object '" + object.name() + "': unknown component type '" + type + "'");
                continue;
            }
            auto component = info->create();
            object.adoptComponent(component, false);
            // The pair points into the scene document, so the document must not change or move
            // before setFields() has used it.
            pending.emplace_back(component.get(), &entry);
        }
    }
    // Depth first: an object A with children B and C, followed by D, enters ctx.objects as A, B,
    // C, D, which is also the awake order.
    if (j.contains("children"))
        for (const auto& child : j["children"]) buildObject(child, &object.transform(), ctx, pending);
    return &object;
}

void SceneBuilder::setFields(Component& component, const SceneJson& entry, SceneContext& ctx) {
    const std::string type = entry["type"].get<std::string>();
    // The lookup succeeds because only components whose type was found are put in the pending
    // list.
    const ComponentType* info = m_registry.find(type);
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() == "type") continue;
        // Handled apart from the registered fields, so it works for every component type. Writing
        // the member directly is enough because nothing is attached yet.
        if (it.key() == "enabled") {
            if (it->is_boolean()) component.m_enabled = it->get<bool>();
            else ctx.error(type + ".enabled is not a boolean");
            continue;
        }
        auto field = info->fields.find(it.key());
        if (field == info->fields.end()) {
            ctx.error("object '" + component.gameObject().name() + "': " + type + " has no field '" + it.key() + "'");
            continue;
        }
        if (!field->second(component, *it, ctx))
            ctx.error("object '" + component.gameObject().name() + "': " + type + "." + it.key() +
                      " has a value of the wrong shape");
    }
}

}  // namespace engine
