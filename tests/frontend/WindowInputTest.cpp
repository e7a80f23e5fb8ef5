// The window's own input path, in this process: SDL events pushed into a real
// window (SDL's offscreen video driver, no X server needed) reach the world
// as the primary pointer, button clicks and the back key.
#include <gtest/gtest.h>

#include <SDL.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "engine/UI.h"
#include "frontend/Window.h"

namespace {

using frontendtest::FrontendTest;

// Pushes the events planned for a frame, then runs it and notes what
// gameplay saw: "d" down, "h" held, "u" up, "b" back key, with the position.
class ScriptedDriver : public frontend::FrameDriver {
public:
    explicit ScriptedDriver(engine::World& world) : m_world(world) {}

    engine::World& world() override { return m_world; }
    bool frame(float seconds) override {
        m_world.frame(seconds);
        const engine::Input& in = m_world.input();
        std::string seen;
        if (in.pointerDown()) seen += "d";
        if (in.pointerHeld()) seen += "h";
        if (in.pointerUp()) seen += "u";
        if (in.backKeyDown()) seen += "b";
        if (!seen.empty())
            seen += "@" + std::to_string(static_cast<int>(in.pointerPosition().x)) + "," +
                    std::to_string(static_cast<int>(in.pointerPosition().y));
        journal.push_back(seen);
        // Events pushed now are polled at the start of the next frame.
        if (auto it = plan.find(m_frame); it != plan.end())
            for (SDL_Event& e : it->second) SDL_PushEvent(&e);
        return ++m_frame < frames;
    }

    std::map<int, std::vector<SDL_Event>> plan;
    std::vector<std::string> journal;
    int frames = 12;

private:
    engine::World& m_world;
    int m_frame = 0;
};

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.state = SDL_PRESSED;
    return e;
}

class WindowInputTest : public FrontendTest {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // One button in the middle of the 640 x 360 window: x 256..384, y 144..216.
        build(R"([{"name": "Camera", "components": [{"type": "Camera"}]},
                  {"name": "Play", "components": [
                    {"type": "UIRect", "anchorMin": [0.4, 0.4], "anchorMax": [0.6, 0.6]},
                    {"type": "UIButton", "label": "Play"}]}])");
        world.find("Play")->getComponent<engine::UIButton>()->addListener([this] { ++clicks; });
        options.width = 640;
        options.height = 360;
        options.fixedFrameSeconds = 1.0f / 60;
        options.sound = false;
        options.fontPath.clear();
    }
    void TearDown() override { ::unsetenv("SDL_VIDEODRIVER"); }

    int run(ScriptedDriver& driver) {
#ifdef __SANITIZE_ADDRESS__
        // The GL driver keeps allocations to the end of the process and
        // unloads its modules first, so their leaks cannot even be named.
        __lsan_disable();
#endif
        const int status = frontend::runWindowed(driver, options);
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
        if (log->contains("cannot open an OpenGL")) return -1;
        return status;
    }

    frontend::WindowOptions options;
    int clicks = 0;
};

TEST_F(WindowInputTest, MouseTouchAndKeysReachTheWorldInEngineCoordinates) {
    ScriptedDriver driver(world);
    // Window y runs down; the engine's up from the bottom-left corner.
    driver.plan[1] = {mouse(SDL_MOUSEBUTTONDOWN, 320, 180)};  // on Play
    driver.plan[2] = {mouse(SDL_MOUSEBUTTONUP, 330, 185)};    // released on it: a click
    driver.plan[4] = {mouse(SDL_MOUSEBUTTONDOWN, 40, 300)};   // gameplay's press at (40, 60)
    driver.plan[5] = {mouse(SDL_MOUSEMOTION, 90, 300), finger(SDL_FINGERDOWN, 3, 0.9f, 0.1f)};
    driver.plan[6] = {mouse(SDL_MOUSEBUTTONUP, 90, 300)};
    driver.plan[7] = {finger(SDL_FINGERDOWN, 5, 0.25f, 0.75f)};  // the first touch: (160, 90)
    driver.plan[8] = {finger(SDL_FINGERUP, 5, 0.25f, 0.75f), key(SDL_SCANCODE_ESCAPE)};
    driver.plan[9] = {key(SDL_SCANCODE_AC_BACK)};
    const int status = run(driver);
    if (status == -1) GTEST_SKIP() << "no OpenGL 3.3 context with SDL's offscreen driver here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(clicks, 1);
    const std::vector<std::string> expected = {
        "", "", "", "",  // frames 0-3: the button's press is the button's
        "", "dh@40,60", "h@90,60", "u@90,60", "dh@160,90", "ub@160,90", "b@160,90", ""};
    EXPECT_EQ(driver.journal, expected);
    EXPECT_TRUE(world.screen().width == 640 && world.screen().height == 360)
        << world.screen().width << "x" << world.screen().height;
}

}  // namespace
