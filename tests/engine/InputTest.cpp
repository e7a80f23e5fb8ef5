/*
 * Feeds pointer states and a back key press to the world's input and checks what a behaviour sees
 * of them in its update, one frame per step.
 */
#include "EngineFixture.h"

#include "engine/UI.h"

using namespace enginetest;

namespace {
// Writes one line per update, an empty one when no input is seen, so journal.back() is the view of
// the latest frame.
struct PointerLog : engine::Behaviour {
    std::vector<std::string>* journal = nullptr;
    void update() override {
        auto& in = world().input();
        std::string s;
        if (in.pointerDown()) s += "down ";
        if (in.pointerHeld()) s += "held ";
        if (in.pointerUp()) s += "up ";
        if (in.backKeyDown()) s += "back ";
        journal->push_back(s);
    }
};
}  // namespace

TEST_F(EngineTest, PointerTransitionsAndTheButtonRule) {
    auto& log = world.createObject("Log").addComponent<PointerLog>();
    log.journal = &journal;
    auto& input = world.input();
    // onUi matters at the start of a press: the sixth step is off the button but still expects
    // nothing, because that press began on it in the fifth.
    struct Step {
        bool pressed;
        bool onUi;
        const char* expected;
    } steps[] = {
        {true, false, "down held "}, {true, false, "held "}, {false, false, "up "}, {false, false, ""},
        // A press that begins on a button: gameplay sees none of it.
        {true, true, ""}, {true, false, ""}, {false, false, ""},
        {true, false, "down held "}, {false, false, "up "},
    };
    for (const auto& step : steps) input.setPointer(step.pressed, {10, 10}, step.onUi);
    journal.clear();
    int i = 0;
    for (const auto& step : steps) {
        input.setPointer(step.pressed, {10, 10}, step.onUi);
        world.frame(0.016f);
        EXPECT_EQ(journal.back(), step.expected) << "step " << i++;
    }
    input.pressBackKey();
    world.frame(0.016f);
    EXPECT_EQ(journal.back(), "back ");
    world.frame(0.016f);
    EXPECT_EQ(journal.back(), "") << "the back key is down for one frame";
}
