// The settings panel of a shipped level at the window shapes the game is
// played in: every key a touch target of at least 48 CSS pixels each way,
// on the screen, none over another; the panel covers the board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Runner.h"
#include "tests/integration/RealGame.h"
#include "frontend/UILayout.h"

namespace {

struct Shape {
    const char* name;
    int width, height;  // CSS pixels (the layout is in fractions: any pixel ratio is the same)
};

TEST(SettingsLayout, EveryKeyIsATouchTargetOnTheScreenAtEveryShape) {
    Runner runner(realGameSettings());
    const platform::Status started = runner.start(1);
    ASSERT_TRUE(started) << started.error();
    runner.frame();
    engine::World& world = runner.world();
    ASSERT_TRUE(world.clickButton("Settings"));

    const Shape shapes[] = {{"phone upright", 390, 844}, {"small phone upright", 360, 640},
                            {"window", 1280, 720},       {"--portrait", 540, 960},
                            {"phone sideways", 844, 390}, {"21:9", 2100, 900}};
    const std::vector<std::string> keys = {"Sound",   "Vibration",      "English",
                                           "Chinese", "SystemLanguage", "CloseSettings"};
    for (const Shape& shape : shapes) {
        world.screen() = {shape.width, shape.height};
        runner.frame();
        std::vector<frontend::PixelRect> rects;
        bool covered = false;
        for (const frontend::UIElement& e : frontend::layoutUI(world, shape.width, shape.height)) {
            const std::string& name = e.object->name();
            if (name == "SettingsPanel")
                covered = e.rect.x0 <= 0 && e.rect.y0 <= 0 && e.rect.x1 >= static_cast<float>(shape.width) &&
                          e.rect.y1 >= static_cast<float>(shape.height);
            if (std::find(keys.begin(), keys.end(), name) == keys.end()) continue;
            const frontend::PixelRect r = e.rect;
            EXPECT_GE(r.width(), 48.0f) << shape.name << " " << name;
            EXPECT_GE(r.height(), 48.0f) << shape.name << " " << name;
            EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= static_cast<float>(shape.width) &&
                        r.y1 <= static_cast<float>(shape.height))
                << shape.name << " " << name;
            for (const frontend::PixelRect& other : rects)
                EXPECT_FALSE(r.x0 < other.x1 && other.x0 < r.x1 && r.y0 < other.y1 && other.y0 < r.y1)
                    << shape.name << " " << name << " overlaps another key";
            rects.push_back(r);
        }
        EXPECT_TRUE(covered) << shape.name;
        EXPECT_EQ(rects.size(), keys.size()) << shape.name;  // headless runs can vibrate: every key shows
    }
}

}  // namespace
