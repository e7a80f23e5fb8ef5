// The real program in a window under a virtual X display: screenshots
// checked for what a person would see.
//
// Each case runs `dominoes --screenshot` under Xvfb, and the same script
// headless in this process (app/Runner.h), so the expected positions come
// from the game itself: where its camera puts the title panel and the aim
// line's points.
#include <gtest/gtest.h>

#include <signal.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "app/ScriptRunner.h"
#include "engine/Camera.h"
#include "engine/Rendering.h"
#include "engine/UI.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool load(const std::string& path) {
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        stbi_image_free(data);
        return true;
    }
    // Pixel with the origin at the bottom-left corner, as the engine counts.
    const unsigned char* at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &rgb[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    }
};

// Largest per-channel difference, 0..255.
int colorDistance(const unsigned char* p, const engine::Color& c) {
    const int want[3] = {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                         static_cast<int>(std::lround(c.b * 255))};
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(p[i] - want[i]));
    return d;
}

// The assets to run: the game's scenes once they exist, else the small
// scene of this folder.
struct Assets {
    std::string dir;
    bool real = false;
};

Assets pickAssets() {
    const std::string real = std::string(DOM_SOURCE_DIR) + "/assets";
    if (fs::exists(real + "/scenes/build.json")) return {real, true};
    return {std::string(DOM_SOURCE_DIR) + "/tests/frontend/fixtures", false};
}

// An X server of our own on a display number it picks itself (-displayfd),
// so tests running side by side never race for one.
class VirtualDisplay {
public:
    ~VirtualDisplay() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Fails (with the reason) when Xvfb is missing or cannot start here.
    platform::Status start() {
        int fds[2];
        if (::pipe(fds) != 0) return platform::fail("no pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return platform::fail("cannot fork");
        }
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return platform::fail("Xvfb did not start (is the xvfb package installed?)");
        m_display = ":" + number;
        return {};
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef DOM_DOMINOES
        GTEST_SKIP() << "this build has no dominoes program";
#else
        dir = fs::temp_directory_path() /
              ("frontend-window-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (const platform::Status started = display.start(); !started)
            GTEST_SKIP() << "no virtual display for the window: " << started.error();
#endif
    }
    void TearDown() override {
        if (!dir.empty() && !::testing::Test::HasFailure()) fs::remove_all(dir);
    }

    // Runs the program in a window and loads its picture; fails the test
    // (with the program's output) when it cannot.
    Image screenshot(const std::string& name, const std::string& script, long frames, const std::string& extra = "",
                     int width = kWidth, int height = kHeight) {
        Image image;
#ifdef DOM_DOMINOES
        const fs::path png = dir / (name + ".png");
        const fs::path output = dir / (name + ".log");
        // Leak checks are off for the program: the GL driver keeps its
        // allocations to the end of the process.
        std::string command = "DISPLAY=" + display.display() + " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                              DOM_DOMINOES +
                              " --assets " + assets.dir + " --data-dir " + (dir / (name + "-data")).string() +
                              " --lang en --frames " + std::to_string(frames) + " --screenshot " + png.string() +
                              " --window=" + std::to_string(width) + "x" + std::to_string(height);
        if (!script.empty()) {
            const fs::path file = dir / (name + ".script");
            std::ofstream(file) << script;
            command += " --script " + file.string();
        }
        command += extra + " > " + output.string() + " 2>&1";
        const int status = std::system(command.c_str());
        std::stringstream log;
        log << std::ifstream(output).rdbuf();
        EXPECT_EQ(status, 0) << command << "\n" << log.str();
        EXPECT_TRUE(image.load(png.string())) << "no picture at " << png << "\n" << log.str();
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
#else
        (void)name, (void)script, (void)frames, (void)extra, (void)width, (void)height;
#endif
        return image;
    }

    // The same run without a window, in this process.
    std::unique_ptr<Runner> headless(const std::string& script) {
        RunnerSettings settings;
        settings.assetsDir = assets.dir;
        settings.language = "en";
        settings.memoryPreferences = true;
        settings.logToStderr = false;
        settings.screenWidth = kWidth;
        settings.screenHeight = kHeight;
        auto runner = std::make_unique<Runner>(settings);
        const platform::Status started = runner->start();
        EXPECT_TRUE(started) << started.error();
        const ScriptResult result = runScript(*runner, script, -1);
        EXPECT_TRUE(result.ok) << result.error;
        return runner;
    }

    Assets assets = pickAssets();
    fs::path dir;
    VirtualDisplay display;
};

// The rectangle of a UI object in pixels, from its anchors and its parents'.
void rectOf(const engine::GameObject& object, engine::Vec2& lo, engine::Vec2& hi) {
    lo = {0, 0};
    hi = {kWidth, kHeight};
    std::vector<const engine::GameObject*> chain;
    for (const engine::Transform* t = &object.transform(); t; t = t->parent()) chain.insert(chain.begin(), &t->gameObject());
    for (const engine::GameObject* o : chain)
        if (const auto* r = o->getComponent<engine::UIRect>()) {
            const engine::Vec2 size{hi.x - lo.x, hi.y - lo.y};
            hi = {lo.x + r->anchorMax.x * size.x, lo.y + r->anchorMax.y * size.y};
            lo = {lo.x + r->anchorMin.x * size.x, lo.y + r->anchorMin.y * size.y};
        }
}

// The events of a run's events file that the game decides. Log lines and
// native calls also carry the order in which the ad networks' own threads
// answered, which no run controls.
std::vector<std::string> gameEvents(const fs::path& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"kind\":\"log\"") == std::string::npos &&
            line.find("\"kind\":\"native\"") == std::string::npos)
            out.push_back(line);
    return out;
}

bool wonIn(const std::vector<std::string>& events) {
    for (const std::string& line : events)
        if (line.find("\"kind\":\"outcome\"") != std::string::npos && line.find("\"won\"") != std::string::npos)
            return true;
    return false;
}

// The name of the active button whose click runs GameUI.Play, from the scene data.
std::string playButtonName(const engine::SceneJson& objects) {
    for (const auto& object : objects) {
        for (const auto& component : object.value("components", engine::SceneJson::array()))
            if (component.value("type", "") == "UIButton")
                for (const auto& call : component.value("onClick", engine::SceneJson::array()))
                    if (call.value("method", "") == "Play") return object.value("name", "");
        const std::string inChild = playButtonName(object.value("children", engine::SceneJson::array()));
        if (!inChild.empty()) return inChild;
    }
    return {};
}

TEST_F(WindowTest, TheTitleScreenShowsItsPanelOverTheScene) {
    // The picture after 10 frames, as `dominoes --screenshot FILE --frames 10` takes it.
    const Image title = screenshot("title", "", 10);
    ASSERT_FALSE(HasFailure());

    auto runner = headless("{\"wait\": 10}\n");
    engine::World& world = runner->world();
    engine::GameObject* panel = world.find("TitlePanel");
    ASSERT_NE(panel, nullptr) << "the title screen shows no TitlePanel";
    const engine::Camera* camera = world.mainCamera();
    ASSERT_NE(camera, nullptr);
    engine::Vec2 lo, hi;
    rectOf(*panel, lo, hi);
    const auto* look = panel->getComponent<engine::UIPanel>();
    ASSERT_NE(look, nullptr);

    // Inside the panel (away from its edges): mostly not the sky colour, and
    // where the panel is opaque, its own colour shows.
    int samples = 0, sky = 0, panelColour = 0;
    for (int i = 1; i < 20; ++i)
        for (int j = 1; j < 10; ++j) {
            const int x = static_cast<int>(lo.x + (hi.x - lo.x) * static_cast<float>(i) / 20.0f);
            const int y = static_cast<int>(lo.y + (hi.y - lo.y) * static_cast<float>(j) / 10.0f);
            ++samples;
            sky += colorDistance(title.at(x, y), camera->background) < 12;
            panelColour += colorDistance(title.at(x, y), look->color) < 12;
        }
    EXPECT_LT(sky, samples / 10) << "the panel's region shows the plain background";
    if (look->color.a > 0.99f) {
        EXPECT_GT(panelColour, samples / 3) << "the opaque panel's colour is missing";
    }

    // Outside every UI element, the scene or the sky shows, not one flat colour.
    int differing = 0;
    const unsigned char* first = title.at(5, 5);
    for (int x = 0; x < kWidth; x += 40)
        for (int y = 0; y < kHeight; y += 40) differing += std::memcmp(title.at(x, y), first, 3) != 0;
    EXPECT_GT(differing, 10) << "the picture is one flat colour";
}

// Play pressed with the pointer, then a drag held: the aim line shows where
// the game computed it. The release that presses Play must not count as the
// release of an aim (the ball would be sent off and the line hidden).
TEST_F(WindowTest, TheAimLineShowsAlongItsPathDuringADrag) {
    std::string script = "{\"wait\": 8}\n";
    if (assets.real) {
        auto probe = headless(script);
        const std::string play = playButtonName(probe->world().activeSceneData().value("objects", engine::SceneJson::array()));
        engine::GameObject* button = play.empty() ? nullptr : probe->world().find(play);
        ASSERT_NE(button, nullptr) << "no Play button on the title screen";
        engine::Vec2 lo, hi;
        rectOf(*button, lo, hi);
        const std::string at = ", \"x\": " + std::to_string((lo.x + hi.x) / 2 / kWidth) +
                               ", \"y\": " + std::to_string((lo.y + hi.y) / 2 / kHeight) + "}\n";
        script += "{\"pointer\": \"down\"" + at + "{\"pointer\": \"up\"" + at + "{\"wait\": 10}\n";
        script += "{\"pointer\": \"down\", \"x\": 0.5, \"y\": 0.25}\n";
        for (int i = 1; i <= 6; ++i)
            script += "{\"pointer\": \"move\", \"x\": " + std::to_string(0.5 + 0.01 * i) + ", \"y\": 0.25}\n";
        script += "{\"wait\": 3}\n";
    }
    const Image aim = screenshot("aim", script, 200);
    const Image title = screenshot("title", "", 10);
    ASSERT_FALSE(HasFailure());

    auto runner = headless(script);
    engine::World& world = runner->world();
    engine::GameObject* ball = world.findWithTag("Player");
    ASSERT_NE(ball, nullptr);
    const auto* line = ball->getComponent<engine::LineRenderer>();
    ASSERT_TRUE(line && line->isActiveAndEnabled() && line->positionCount() >= 2) << "no aim line while dragging";
    const engine::Camera* camera = world.mainCamera();
    ASSERT_NE(camera, nullptr);

    // Walk the line on screen; around each step, look for its colour.
    int samples = 0, onAim = 0, onTitle = 0;
    const int radius = 3;
    auto found = [&](const Image& image, int cx, int cy) {
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy)
                if (colorDistance(image.at(cx + dx, cy + dy), line->color) < 40) return true;
        return false;
    };
    for (int i = 0; i + 1 < line->positionCount(); ++i) {
        const engine::Vec3 a = camera->worldToScreen(line->getPosition(i));
        const engine::Vec3 b = camera->worldToScreen(line->getPosition(i + 1));
        if (a.z <= camera->nearClip || b.z <= camera->nearClip) continue;
        // Away from the ends: the ball covers the start, a wall the end.
        for (float t = 0.15f; t <= 0.9f; t += 0.05f) {
            const int x = static_cast<int>(a.x + (b.x - a.x) * t), y = static_cast<int>(a.y + (b.y - a.y) * t);
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            ++samples;
            onAim += found(aim, x, y);
            onTitle += found(title, x, y);
        }
    }
    ASSERT_GT(samples, 5) << "the aim line is off screen";
    EXPECT_GE(onAim, samples * 7 / 10) << onAim << " of " << samples << " points show the line's colour";
    // (The small scene of this folder shows its line from the start.)
    if (assets.real) {
        EXPECT_LE(onTitle, samples * 3 / 10) << "the line's colour is there before any aim";
    }

    if (assets.real) {
        // Play hid the title panel: its region changed.
        engine::GameObject* panel = world.find("TitlePanel", true);
        ASSERT_NE(panel, nullptr);
        engine::Vec2 lo, hi;
        rectOf(*panel, lo, hi);
        long difference = 0, count = 0;
        for (int x = static_cast<int>(lo.x) + 2; x < static_cast<int>(hi.x) - 2; x += 7)
            for (int y = static_cast<int>(lo.y) + 2; y < static_cast<int>(hi.y) - 2; y += 7, ++count)
                for (int c = 0; c < 3; ++c) difference += std::abs(aim.at(x, y)[c] - title.at(x, y)[c]);
        ASSERT_GT(count, 0);
        EXPECT_GT(difference / (count * 3), 8) << "the title panel's region looks the same in play";
    }
}

// The frontend holds no game rule: a whole level played by a script ends
// with the same events, frame for frame, with and without the window.
TEST_F(WindowTest, AScriptedLevelEndsAlikeWithAndWithoutTheWindow) {
    if (!assets.real) GTEST_SKIP() << "needs the game's scenes";
    // Level 1's stored solution: Play, then a drag that turns the ball by the
    // solution's angle, released at once, then time for the chain to fall.
    auto probe = headless("{\"wait\": 8}\n");
    engine::World& world = probe->world();
    const float turn = world.activeSceneData()["solution"].value("turnDegrees", 0.0f);
    float speed = 0;
    for (const auto& object : world.activeSceneData()["objects"])
        for (const auto& c : object.value("components", engine::SceneJson::array()))
            if (c.value("type", "") == "InputControls") speed = c.value("speed", 0.0f);
    ASSERT_GT(speed, 0) << "no turning gain in level 1";
    const std::string play = playButtonName(world.activeSceneData()["objects"]);
    engine::GameObject* button = world.find(play);
    ASSERT_NE(button, nullptr);
    engine::Vec2 lo, hi;
    rectOf(*button, lo, hi);
    probe.reset();
    auto point = [](const char* kind, float x, float y) {
        return "{\"pointer\": \"" + std::string(kind) + "\", \"x\": " + std::to_string(x) + ", \"y\": " +
               std::to_string(y) + "}\n";
    };
    const float px = (lo.x + hi.x) / 2 / kWidth, py = (lo.y + hi.y) / 2 / kHeight;
    const float endX = 0.5f + turn / (speed * (1.0f / 60));
    const std::string script = "{\"wait\": 8}\n" + point("down", px, py) + point("up", px, py) + "{\"wait\": 10}\n" +
                               point("down", 0.5f, 0.25f) + point("move", endX, 0.25f) + point("up", endX, 0.25f) +
                               "{\"wait\": 300}\n";

    const fs::path windowed = dir / "window.jsonl", plain = dir / "headless.jsonl";
    screenshot("level", script, 1000, " --events-out " + windowed.string());
    ASSERT_FALSE(HasFailure());
    const fs::path file = dir / "level-headless.script";
    std::ofstream(file) << script;
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + DOM_DOMINOES + " --headless --assets " +
                                assets.dir + " --data-dir " + (dir / "headless-data").string() +
                                " --lang en --script " + file.string() + " --events-out " + plain.string() +
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto withWindow = gameEvents(windowed), without = gameEvents(plain);
    EXPECT_EQ(withWindow, without);
    EXPECT_TRUE(wonIn(without)) << "the scripted solution did not win level 1";
}

// The window's shape changes only the picture: level 11 (a mirror bounce)
// played by a script ends with the same events in a window held upright, a
// landscape window and without a window.
TEST_F(WindowTest, AMirrorLevelEndsAlikeInPortraitLandscapeAndHeadless) {
    if (!assets.real) GTEST_SKIP() << "needs the game's scenes";
    // Level 11 stored as the next level: the first ten won headless.
    const fs::path seed = dir / "seed";
    const std::string autoplay = std::string("ASAN_OPTIONS=detect_leaks=0 ") + DOM_DOMINOES + " --headless --assets " +
                                 assets.dir + " --data-dir " + seed.string() + " --autoplay 10 > /dev/null 2>&1";
    ASSERT_EQ(std::system(autoplay.c_str()), 0) << autoplay;
    std::ifstream fixture(std::string(DOM_SOURCE_DIR) + "/tests/frontend/fixtures/win-level11.script");
    std::stringstream script;
    script << fixture.rdbuf();
    for (const char* run : {"portrait", "landscape", "headless"}) fs::copy(seed, dir / (std::string(run) + "-data"));

    const fs::path portrait = dir / "portrait.jsonl", landscape = dir / "landscape.jsonl", plain = dir / "plain.jsonl";
    // Small windows keep the software rasterizer of a virtual display quick.
    screenshot("portrait", script.str(), 1000, " --events-out " + portrait.string(), 360, 640);
    screenshot("landscape", script.str(), 1000, " --events-out " + landscape.string(), 640, 360);
    ASSERT_FALSE(HasFailure());
    const fs::path file = dir / "headless.script";
    std::ofstream(file) << script.str();
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + DOM_DOMINOES + " --headless --assets " +
                                assets.dir + " --data-dir " + (dir / "headless-data").string() +
                                " --lang en --script " + file.string() + " --events-out " + plain.string() +
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto upright = gameEvents(portrait), wide = gameEvents(landscape), without = gameEvents(plain);
    EXPECT_EQ(upright, without);
    EXPECT_EQ(wide, without);
    EXPECT_TRUE(wonIn(without)) << "the scripted aim did not win level 11";
    bool level11 = false;
    for (const std::string& line : without)
        level11 |= line.find("\"kind\":\"scene\"") != std::string::npos && line.find("\"buildIndex\":11") != std::string::npos;
    EXPECT_TRUE(level11) << "the run did not open level 11";
}

// Drawing on demand: a still screen submits no picture and the first change
// is drawn in the frame that makes it (the frame statistics say which frames
// drew).
// Frame numbers are the script's: a {"wait": n} takes n frames, every other
// command the one frame it is applied in.
TEST_F(WindowTest, AStillScreenDrawsNothingAndTheFirstChangeDrawsInItsFrame) {
    if (!assets.real) GTEST_SKIP() << "needs the game's scenes";
    const std::string script =
        "{\"wait\": 60}\n"                                      // 1-60: the title screen (the board settles by 35)
        "{\"click\": \"Play\"}\n"                             // 61: the title panel goes
        "{\"wait\": 60}\n"                                      // 62-121: level 1, still
        "{\"pointer\": \"down\", \"x\": 0.5, \"y\": 0.25}\n"  // 122: the aim line shows
        "{\"wait\": 40}\n"                                      // 123-162: a finger held still
        "{\"pointer\": \"move\", \"x\": 0.53, \"y\": 0.25}\n" // 163: the ball starts turning
        "{\"wait\": 340}\n";                                    // 164-503: held still again
    const fs::path stats = dir / "frames.jsonl";
    screenshot("still", script, 500, " --frame-stats " + stats.string());
    ASSERT_FALSE(HasFailure());

    std::vector<long> drawn;
    long frames = 0;
    std::ifstream in(stats);
    for (std::string line; std::getline(in, line); ++frames)
        if (line.find("\"drawn\":true") != std::string::npos)
            drawn.push_back(std::stol(line.substr(line.find("\"frame\":") + 8)));
    ASSERT_EQ(frames, 500);
    auto drawnIn = [&](long from, long to) {
        return std::count_if(drawn.begin(), drawn.end(), [&](long f) { return f >= from && f <= to; });
    };
    auto list = [&] {
        std::string out;
        for (long f : drawn) out += std::to_string(f) + " ";
        return out;
    };
    EXPECT_EQ(drawn.front(), 1) << list();
    EXPECT_EQ(drawnIn(40, 60), 0) << "the still title screen drew: " << list();
    EXPECT_EQ(drawnIn(61, 61), 1) << "the click's frame drew nothing: " << list();
    EXPECT_EQ(drawnIn(62, 121), 0) << "the still board drew: " << list();
    EXPECT_EQ(drawnIn(122, 122), 1) << "the press's frame drew nothing: " << list();
    EXPECT_EQ(drawnIn(123, 162), 0) << "a finger held still drew: " << list();
    EXPECT_EQ(drawnIn(163, 163), 1) << "the move's frame drew nothing: " << list();
    // The ball eases to its new heading over a few frames, then stands; the
    // solver nudges the resting ball by millionths of a metre every few
    // seconds (frames 324 and 325 here), which draws nothing.
    EXPECT_EQ(drawnIn(180, 499), 0) << "a finger held still drew: " << list();
    EXPECT_EQ(drawn.back(), 500) << "the screenshot's frame is always drawn";
}

}  // namespace
