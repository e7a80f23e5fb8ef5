#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "app/Runner.h"
#include "tests/integration/RealGame.h"
#include "frontend/UILayout.h"

namespace {

using frontendtest::FrontendTest;

// A canvas with a panel holding a label and two buttons, a button with an
// icon panel inside, a covering panel over the second button, and an
// inactive overlay.
const char* kCanvas = R"([
  {"name": "Canvas", "components": [{"type": "UIRect"}], "children": [
    {"name": "Panel", "components": [
       {"type": "UIRect", "anchorMin": [0.25, 0.5], "anchorMax": [0.75, 1.0]},
       {"type": "UIPanel"}],
     "children": [
       {"name": "Label", "components": [
          {"type": "UIRect", "anchorMin": [0, 0.5], "anchorMax": [1, 1]},
          {"type": "UIText", "text": "Hello"}]},
       {"name": "Play", "components": [
          {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0.5, 0.5]},
          {"type": "UIButton", "label": "Play"}],
        "children": [
          {"name": "Icon", "components": [
             {"type": "UIRect", "anchorMin": [0.1, 0.1], "anchorMax": [0.4, 0.9]},
             {"type": "UIPanel"}]}]},
       {"name": "Covered", "components": [
          {"type": "UIRect", "anchorMin": [0.5, 0], "anchorMax": [1, 0.5]},
          {"type": "UIButton"}]},
       {"name": "Cover", "components": [
          {"type": "UIRect", "anchorMin": [0.75, 0], "anchorMax": [1, 0.5]},
          {"type": "UIPanel"}]}]},
    {"name": "Overlay", "active": false, "components": [{"type": "UIPanel"}]}]}
])";

class UILayoutTest : public FrontendTest {};

TEST_F(UILayoutTest, AnchorsNestInSceneOrderAndSkipInactiveObjects) {
    build(kCanvas);
    const auto elements = frontend::layoutUI(world, 1000, 400);
    std::vector<std::string> names;
    for (const auto& e : elements) names.push_back(e.object->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Panel", "Label", "Play", "Icon", "Covered", "Cover"}));

    const auto& panel = elements[0].rect;
    EXPECT_FLOAT_EQ(panel.x0, 250);
    EXPECT_FLOAT_EQ(panel.y0, 200);
    EXPECT_FLOAT_EQ(panel.x1, 750);
    EXPECT_FLOAT_EQ(panel.y1, 400);
    const auto& icon = elements[3].rect;  // 0.1..0.4 of Play (250..500, 200..300)
    EXPECT_FLOAT_EQ(icon.x0, 275);
    EXPECT_FLOAT_EQ(icon.x1, 350);
    EXPECT_FLOAT_EQ(icon.y0, 210);
    EXPECT_FLOAT_EQ(icon.y1, 290);

    // The same layout on another window size keeps its proportions.
    const auto wide = frontend::layoutUI(world, 2000, 1000);
    EXPECT_FLOAT_EQ(wide[0].rect.x0, 500);
    EXPECT_FLOAT_EQ(wide[0].rect.y0, 500);
}

// Text sizes follow the window's shorter side: the same in a window held
// upright as across; a button's own caption grows with a tall key.
TEST_F(UILayoutTest, TextSizesFollowTheShorterSide) {
    build(kCanvas);
    auto sizeOf = [&](const std::string& name, int w, int h) {
        for (const auto& e : frontend::layoutUI(world, w, h))
            if (e.object->name() == name) return frontend::textPixels(e, w, h);
        ADD_FAILURE() << "no " << name;
        return 0.0f;
    };
    EXPECT_FLOAT_EQ(sizeOf("Label", 540, 960), 0.05f * 540);
    EXPECT_FLOAT_EQ(sizeOf("Label", 960, 540), 0.05f * 540);
    EXPECT_FLOAT_EQ(sizeOf("Label", 3840, 2160), 0.05f * 2160);
    // Play is a quarter of the window's height: its caption is 28 % of that,
    // more than 0.045 of the shorter side.
    EXPECT_FLOAT_EQ(sizeOf("Play", 1000, 400), 0.28f * 100);
    EXPECT_FLOAT_EQ(sizeOf("Play", 400, 1000), 0.28f * 250);
}

TEST_F(UILayoutTest, PressesGoToTheTopmostButtonUnlessAPanelCoversIt) {
    build(kCanvas);
    const auto elements = frontend::layoutUI(world, 1000, 400);
    struct Case {
        const char* name;
        engine::Vec2 at;
        const char* button;  // null: no button
    };
    const Case cases[] = {
        {"on the button", {450, 250}, "Play"},
        {"on the icon inside the button", {300, 250}, "Play"},
        {"on the label (texts do not catch)", {400, 350}, nullptr},
        {"on the visible part of the covered button", {550, 250}, "Covered"},
        {"on the cover over the button", {700, 250}, nullptr},
        {"outside every element", {50, 50}, nullptr},
    };
    for (const Case& c : cases) {
        const auto* hit = frontend::buttonAt(elements, c.at);
        if (!c.button)
            EXPECT_EQ(hit, nullptr) << c.name;
        else
            EXPECT_TRUE(hit && hit->object->name() == c.button) << c.name;
    }
}

}  // namespace

// In every screen of a shipped level the level label is drawn after (over)
// every panel it lies on, so the translucent panels never dim it.
TEST(UILayoutShipped, TheLevelLabelIsDrawnOverThePanels) {
    Runner runner(realGameSettings());
    const platform::Status started = runner.start(11);
    ASSERT_TRUE(started) << started.error();
    runner.frame();
    engine::World& world = runner.world();
    for (const char* panel : {"TitlePanel", "InGamePanel", "LevelCompletePanel", "LevelFailPanel"}) {
        for (const char* other : {"TitlePanel", "InGamePanel", "LevelCompletePanel", "LevelFailPanel"})
            world.find(other, true)->setActive(std::string(other) == panel);
        const auto elements = frontend::layoutUI(world, 1280, 720);
        int label = -1, covering = -1;
        for (int i = 0; i < static_cast<int>(elements.size()); ++i) {
            const std::string& name = elements[static_cast<size_t>(i)].object->name();
            if (name == "LevelNumber") label = i;
            if (name == panel) covering = i;
        }
        ASSERT_GE(label, 0) << panel;
        ASSERT_GE(covering, 0) << panel;
        EXPECT_GT(label, covering) << "the level label is drawn under " << panel;
    }
}
