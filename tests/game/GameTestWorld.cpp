/*
 * Sets up and tears down the process-wide services and the engine world that a gameplay test runs
 * in, and offers short helpers to fill and step that world. The constructor clears leftover static
 * state, installs the services and only then creates the world; the destructor goes the opposite
 * way. Time moves only when a test calls frames(), and what happens is read back from the captured
 * log and the recorder.
 */
#include "GameTestWorld.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/Runner.h"
#include "game/GameUI.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/ProcessState.h"

namespace gametest {

GameTestWorld::GameTestWorld(bool withPhysics) {
    registerAllComponents();
    platform::ProcessState::resetAll();
    auto set = std::make_unique<platform::ServiceSet>();
    set->log = std::make_unique<platform::Log>();
    // Shared with the log service, so the test can read the captured lines through its own
    // pointer.
    m_log = std::make_shared<platform::CaptureLogSink>();
    set->log->addSink(m_log);
    set->prefs = std::make_unique<platform::MemoryPreferences>();
    set->clock = std::make_unique<platform::ManualClock>();
    set->device = std::make_unique<platform::DesktopDevice>("en");
    // The shipped string tables, whatever folder the test runs in; data goes
    // to a scratch folder of this process.
    set->files = std::make_unique<platform::DesktopFiles>(
        std::string(DOM_SOURCE_DIR) + "/assets",
        (std::filesystem::temp_directory_path() / ("gametest-" + std::to_string(::getpid()))).string());
    m_services = std::make_unique<platform::ScopedServices>(std::move(set));
    m_world = std::make_unique<engine::World>();
    if (withPhysics) engine::Physics::install(*m_world);
    m_world->addObserver(&m_recorder);
}

GameTestWorld::~GameTestWorld() {
    // The recorder is a member declared after the world and would be destroyed before it, so it is
    // unhooked first. The world then goes while the services are still installed.
    m_world->removeObserver(&m_recorder);
    m_world.reset();
    m_services.reset();
}

void GameTestWorld::frames(int count, float seconds) {
    for (int i = 0; i < count; ++i) m_world->frame(seconds);
}

void GameTestWorld::instantiate(const nlohmann::json& scene) {
    const platform::Status built = m_world->instantiateScene(scene);
    // A failed build ends this function only, so the calling test continues with whatever was
    // built.
    ASSERT_TRUE(built) << built.error();
}

engine::GameObject& GameTestWorld::box(const std::string& name, const std::string& tag, engine::Vec3 position,
                                       engine::Vec3 size, bool trigger, bool dynamic) {
    engine::GameObject& o = m_world->createObject(name);
    o.setTag(tag);
    o.transform().setPosition(position);
    auto& collider = o.addComponent<engine::BoxCollider>();
    collider.size = size;
    collider.isTrigger = trigger;
    if (dynamic) o.addComponent<engine::Rigidbody>();
    return o;
}

int GameTestWorld::countLines(const std::string& text) const {
    int n = 0;
    for (const auto& line : m_log->texts()) n += line == text;
    return n;
}

}  // namespace gametest
