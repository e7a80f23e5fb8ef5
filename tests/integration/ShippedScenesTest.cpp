// Every shipped scene builds as written: no field the builder cannot read (a
// misspelt name, a value of the wrong type), no unknown component, no
// unresolved reference. The builder only warns about those and builds the
// rest, so without this a typo in a level passes every replay.
#include <gtest/gtest.h>

#include "RealGame.h"
#include "app/Runner.h"
#include "platform/Log.h"
#include "platform/Services.h"

TEST(ShippedScenes, EachBuildsWithoutAWarning) {
    Runner runner(realGameSettings());
    const platform::Status started = runner.start();
    ASSERT_TRUE(started) << started.error();
    auto capture = std::make_shared<platform::CaptureLogSink>();
    platform::Services::log().addSink(capture);
    engine::World& world = runner.world();
    const int scenes = world.buildOrder().count();
    ASSERT_GE(scenes, 2);
    for (int index = 0; index < scenes; ++index) {
        capture->clear();
        ASSERT_TRUE(world.loadSceneNow(index)) << world.buildOrder().path(index);
        for (const auto& line : capture->lines()) {
            const bool fromTheBuilder = line.text.rfind("scene '", 0) == 0 || line.text.rfind("scene load:", 0) == 0;
            EXPECT_FALSE(fromTheBuilder && line.channel != platform::LogChannel::Ordinary)
                << world.buildOrder().path(index) << ": " << line.text;
        }
    }
    platform::Services::log().removeSink(capture);
}
