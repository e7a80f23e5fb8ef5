#pragma once
// Scene files from bytes to objects. A scene is read and checked whole
// before anything of it is built, so a bad file changes nothing in the world:
//   checkScene(bytes)       parse (depth and size limited) and check every
//                           member of every object: {ok, errors}
//   SceneBuilder::build     builds a checked document into a world, unloading
//                           nothing; unknown component types and field values
//                           of the wrong shape are warnings, skipped
// World::loadSceneNow unloads the current scene only after the new file has
// passed the check. The format is in docs/scene-format.md.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Scene.h"

namespace engine {

class World;

struct SceneCheck {
    bool ok = false;
    std::vector<std::string> errors;  // why not, in file order (at most kMaxErrors, then a count)

    static constexpr size_t kMaxErrors = 10;
    // The errors as one line.
    std::string summary() const;
};

// Checks a parsed scene document: a JSON object with an "objects" array whose
// entries, and their "children", are objects whose members have their types
// ("name" and "tag" strings, "layer" an int, "active" a boolean, "position",
// "euler" and "scale" three numbers, "components" objects with a string
// "type", "children" an array).
SceneCheck checkSceneDocument(const SceneJson& scene);
// Parses `bytes` as a scene file and checks it; the document goes to
// `document` when there is one and it passes.
SceneCheck checkScene(std::string_view bytes, SceneJson* document = nullptr);
// The same for the file at `path`.
SceneCheck readSceneFile(const std::string& path, SceneJson& document);

class SceneBuilder {
public:
    SceneBuilder(World& world, const ComponentRegistry& registry) : m_world(world), m_registry(registry) {}
    // Builds the objects of a document that passed checkSceneDocument into the
    // world: every object first, then every field (references resolve across
    // the whole scene), then attach, then awake in file order. Each warning is
    // logged as one line and returned. `scene` must outlive the call only.
    std::vector<std::string> build(const SceneJson& scene);

private:
    using Pending = std::vector<std::pair<Component*, const SceneJson*>>;
    GameObject* buildObject(const SceneJson& j, Transform* parent, SceneContext& ctx, Pending& pending);
    void setFields(Component& component, const SceneJson& entry, SceneContext& ctx);

    World& m_world;
    const ComponentRegistry& m_registry;
};

}  // namespace engine
