/*
 * Feeds presses, moves and releases to a pointer filter over a world with a single button, and
 * checks both the clicks and what is left for gameplay. A test passes an event to the pointer,
 * then calls frame(), which steps the world and reads the input flags, so the order decides which
 * frame an event shows up in. The pointer, the button and the click count are shared by all steps
 * of one test.
 */
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "engine/UI.h"
#include "frontend/PointerInput.h"

namespace {

using frontend::PointerInput;
using Source = frontend::PointerInput::Source;
using frontendtest::FrontendTest;

// One button in the middle of a 1280 x 720 screen: x 512..768, y 288..432.
class PointerInputTest : public FrontendTest {
protected:
    void SetUp() override {
        build(R"([{"name": "Play", "components": [
                    {"type": "UIRect", "anchorMin": [0.4, 0.4], "anchorMax": [0.6, 0.6]},
                    {"type": "UIButton"}]}])");
        button = world.find("Play")->getComponent<engine::UIButton>();
        // Clicks add up over a whole test, so a test that loops over cases has to reset the count
        // itself.
        button->addListener([this] { ++clicks; });
    }

    // What gameplay saw in one frame: "d" down, "h" held, "u" up.
    std::string frame() {
        // The flags are read after the step. Down and up last one frame: a press on the bare board
        // reads "dh", the next frame "h", the frame after the release "u".
        world.frame(1.0f / 60);
        std::string seen;
        if (world.input().pointerDown()) seen += "d";
        if (world.input().pointerHeld()) seen += "h";
        if (world.input().pointerUp()) seen += "u";
        return seen;
    }

    PointerInput pointer;
    engine::UIButton* button = nullptr;
    int clicks = 0;
};

// The release that clicks Play must not reach the aiming code as a release
// of a drag: the press began on the button, so gameplay sees none of it.
TEST_F(PointerInputTest, APressOnAButtonIsTheButtonsAndClicksOnRelease) {
    pointer.press(world, {600, 350}, Source::Mouse);
    EXPECT_EQ(frame(), "");
    pointer.move(world, {620, 360}, Source::Mouse);
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(clicks, 0);
    pointer.release(world, {620, 360}, Source::Mouse);
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(clicks, 1);
    // The next press elsewhere is gameplay's again.
    pointer.press(world, {100, 100}, Source::Mouse);
    EXPECT_EQ(frame(), "dh");
    pointer.release(world, {100, 100}, Source::Mouse);
    EXPECT_EQ(frame(), "u");
}

TEST_F(PointerInputTest, OnlyAPressAndReleaseOnTheSameButtonClicks) {
    struct Case {
        const char* name;
        engine::Vec2 down, up;
        bool interactable;
        int clicks;
        const char* gameplay;  // frames seen by gameplay for press, then release
    };
    // In the last case the press lands on a button that cannot be used: it does not click, yet
    // gameplay still sees nothing of it. "dhu" is "dh" from the press frame joined with "u" from
    // the release frame.
    const Case cases[] = {
        {"released over the button", {600, 350}, {700, 400}, true, 1, ""},
        {"dragged off the button", {600, 350}, {100, 100}, true, 0, ""},
        {"dragged onto the button", {100, 100}, {600, 350}, true, 0, "dhu"},
        {"button not interactable", {600, 350}, {600, 350}, false, 0, ""},
    };
    for (const Case& c : cases) {
        // Each case ends with a release, so the next press finds the pointer free; only the count
        // and the button's state carry over and are set here.
        clicks = 0;
        button->interactable = c.interactable;
        pointer.press(world, c.down, Source::Mouse);
        std::string seen = frame();
        pointer.release(world, c.up, Source::Mouse);
        seen += frame();
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_EQ(seen, c.gameplay) << c.name;
    }
}

TEST_F(PointerInputTest, TheFirstTouchOwnsThePointerUntilItLifts) {
    // The result tells whether the event was taken. The last argument is the finger's id, and
    // later moves and releases must carry the same one.
    EXPECT_TRUE(pointer.press(world, {100, 100}, Source::Touch, 7));
    EXPECT_FALSE(pointer.press(world, {900, 600}, Source::Touch, 8)) << "a second finger";
    EXPECT_FALSE(pointer.press(world, {900, 600}, Source::Mouse)) << "the mouse meanwhile";
    EXPECT_FALSE(pointer.move(world, {900, 600}, Source::Touch, 8));
    EXPECT_TRUE(pointer.move(world, {150, 100}, Source::Touch, 7));
    EXPECT_EQ(frame(), "dh");
    // 150 comes from finger 7; a refused event that leaked through would have left 900 here.
    EXPECT_FLOAT_EQ(world.input().pointerPosition().x, 150);
    // Lifting the second finger must not end the first one's press, so the next frame still reads
    // as held.
    EXPECT_FALSE(pointer.release(world, {900, 600}, Source::Touch, 8));
    EXPECT_EQ(frame(), "h");
    EXPECT_TRUE(pointer.release(world, {150, 100}, Source::Touch, 7));
    EXPECT_EQ(frame(), "u");
    EXPECT_TRUE(pointer.press(world, {900, 600}, Source::Mouse)) << "free again";
}

TEST_F(PointerInputTest, LosingFocusEndsAPressWithoutAClick) {
    pointer.press(world, {600, 350}, Source::Mouse);
    // Steps the world so that the press is already under way when it is cancelled.
    frame();
    pointer.cancel(world);
    frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(pointer.pressed());
}

}  // namespace
