#pragma once
// A world with quiet services and a recording behaviour shared by the engine tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/World.h"
#include "platform/Services.h"

namespace enginetest {

// Appends "<name>.<hook>" to a shared journal for every hook it gets.
class Recorder : public engine::Behaviour {
public:
    std::vector<std::string>* journal = nullptr;
    std::string label;
    std::function<void()> onStart;
    std::function<void()> onUpdate;

    void awake() override { note("awake"); }
    void start() override {
        note("start");
        if (onStart) onStart();
    }
    void update() override {
        note("update");
        if (onUpdate) onUpdate();
    }
    void onDestroy() override { note("destroy"); }

    void note(const std::string& hook) {
        if (journal) journal->push_back(label + "." + hook);
    }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : services(makeServices()) {}

    static std::unique_ptr<platform::ServiceSet> makeServices() {
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        return set;
    }

    Recorder& addRecorder(engine::GameObject& object, const std::string& label) {
        auto& r = object.addComponent<Recorder>();
        r.journal = &journal;
        r.label = label;
        return r;
    }

    // Writes scenes into a fresh folder and sets the world's build order.
    void writeScenes(const std::vector<std::string>& scenes) {
        dir = std::filesystem::temp_directory_path() /
              ("engine-test-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        std::vector<std::string> paths;
        for (size_t i = 0; i < scenes.size(); ++i) {
            auto path = dir / ("scene" + std::to_string(i) + ".json");
            std::ofstream(path) << scenes[i];
            paths.push_back(path.string());
        }
        engine::BuildOrder order;
        order.setScenes(paths);
        world.setBuildOrder(order);
    }

    ~EngineTest() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    platform::ScopedServices services;
    std::vector<std::string> journal;  // before the world: its destructor still records
    engine::World world;
    std::filesystem::path dir;
};

}  // namespace enginetest
