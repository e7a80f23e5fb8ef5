#pragma once
// A world with quiet, captured services for the frontend's tests, built
// from scene JSON written in the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Scene.h"
#include "engine/World.h"
#include "platform/Services.h"

namespace frontendtest {

class FrontendTest : public ::testing::Test {
protected:
    FrontendTest() : services(makeServices(log)) {
        engine::registerEngineComponents(engine::ComponentRegistry::global());
        world.screen() = {1280, 720};
    }

    static std::unique_ptr<platform::ServiceSet> makeServices(std::shared_ptr<platform::CaptureLogSink>& sink) {
        sink = std::make_shared<platform::CaptureLogSink>();
        auto set = std::make_unique<platform::ServiceSet>();
        set->log = std::make_unique<platform::Log>();
        set->log->addSink(sink);
        return set;
    }

    // Builds {"objects": [...]} into the world; fails the test on errors.
    void build(const std::string& objectsJson) {
        auto scene = engine::SceneJson::parse("{\"name\": \"test\", \"objects\": " + objectsJson + "}");
        const platform::Status built = world.instantiateScene(scene);
        ASSERT_TRUE(built) << built.error();
    }

    std::shared_ptr<platform::CaptureLogSink> log;
    platform::ScopedServices services;
    engine::World world;
};

}  // namespace frontendtest
