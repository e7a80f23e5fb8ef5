// Scene files: the input is the file of the one scene of the build order,
// loaded into a world with physics and every component type, as a level is.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/GameComponents.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const std::string& sceneFile() {
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("dom-fuzz-scene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        auto& registry = engine::ComponentRegistry::global();
        engine::registerPhysicsComponents(registry);
        registerGameComponents(registry);
        return (dir / "scene.json").string();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = sceneFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    fuzz::Services services(std::make_unique<fuzz::MemoryFiles>());
    engine::World world;
    engine::Physics::install(world);
    engine::BuildOrder order;
    order.setScenes({path});
    world.setBuildOrder(std::move(order));
    world.loadSceneNow(0);
    world.frame(1.0f / 60.0f);
    return 0;
}
