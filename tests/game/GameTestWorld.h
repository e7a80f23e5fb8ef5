#pragma once
// A world for gameplay tests: memory preferences, a captured log, a manual
// clock, physics, every component type registered, and a recorder of sounds,
// clicks and panel changes. Objects are built in code or from scene JSON.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace gametest {

struct Recorder : engine::WorldObserver {
    std::vector<std::string> sounds;
    std::vector<std::string> events;  // "sound:<clip>", "scene:<index>"
    void onSoundPlayed(const std::string& clip, engine::GameObject&) override {
        sounds.push_back(clip);
        events.push_back("sound:" + clip);
    }
    void onSceneLoaded(int index, const std::string&) override { events.push_back("scene:" + std::to_string(index)); }
};

class GameTestWorld {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit GameTestWorld(bool withPhysics = true);
    ~GameTestWorld();

    engine::World& world() { return *m_world; }
    platform::CaptureLogSink& log() { return *m_log; }
    platform::Preferences& prefs() { return platform::Services::prefs(); }
    Recorder& recorder() { return m_recorder; }

    void frames(int count, float seconds = kFrame);
    // Builds the objects of a scene document into the world.
    void instantiate(const nlohmann::json& scene);

    // A box with a collider (static unless `dynamic`).
    engine::GameObject& box(const std::string& name, const std::string& tag, engine::Vec3 position,
                            engine::Vec3 size, bool trigger = false, bool dynamic = false);
    // Log lines that are exactly `text`.
    int countLines(const std::string& text) const;

private:
    std::shared_ptr<platform::CaptureLogSink> m_log;
    std::unique_ptr<platform::ScopedServices> m_services;
    std::unique_ptr<engine::World> m_world;
    Recorder m_recorder;
};

}  // namespace gametest
