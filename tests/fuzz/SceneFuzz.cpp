// Scene files: the input is checked as a scene file is, and a document that
// passes is built into a world with physics and every component type, which
// then runs a frame, as a loaded level does.
#include "app/Runner.h"
#include "engine/SceneBuilder.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registerAllComponents();
    fuzz::Services services(std::make_unique<fuzz::MemoryFiles>());
    engine::SceneJson document;
    const engine::SceneCheck check =
        engine::checkScene(std::string_view(reinterpret_cast<const char*>(data), size), &document);
    if (!check.ok) return 0;
    engine::World world;
    engine::Physics::install(world);
    engine::SceneBuilder(world, engine::ComponentRegistry::global()).build(document);
    world.frame(1.0f / 60.0f);
    return 0;
}
