#pragma once
// The game in a window: SDL2 + OpenGL 3.3 core + Dear ImGui + SDL2_mixer.
//
// runWindowed() opens a resizable window and, every frame, in this order:
// feeds the window's input to the world (PointerInput: mouse button 0 or the
// first touch as the primary pointer, Escape and the Android back key as the
// back key), sets World::screen() to the drawable size, lets the driver run
// one frame, draws the 3D scene (SceneRenderer) and the UI (UIRenderer) and
// presents it with vsync (about 60 frames per second). A frame whose picture
// would not change draws and presents nothing (FramePainter.h): a still
// screen costs the world's frame alone, paced to 60 a second. Sounds the world
// plays are mixed by a SoundPlayer; without a sound device the run is silent
// (one log line).
//
// Frame time: the measured time since the previous frame, clamped to
// engine::Time::kMaxDeltaTime after a stall; or exactly
// `fixedFrameSeconds` per frame when that is set (scripted runs and
// screenshots: the same frames as a headless run).
//
// The window holds no game rule: it only reads the world and feeds input,
// so a script gives the same outcome here as without a window.
#include <functional>
#include <memory>
#include <string>

#include "engine/World.h"
#include "platform/ads/AdPresenter.h"

namespace frontend {

// What the window runs: the game's per-frame step.
class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    virtual engine::World& world() = 0;
    // Runs one frame of `seconds` (input for it is already fed); false when
    // the run is over (the game asked to quit, a script ended its run).
    virtual bool frame(float seconds) = 0;
    // False while something else (a script) drives the input: the window's
    // pointer and keys are then ignored.
    virtual bool acceptsUserInput() const { return true; }
};

struct WindowOptions {
    std::string title = "Dominoes";
    int width = 1280;   // initial window size in screen points
    int height = 720;
    std::string assetsDir;  // sounds/ (clips), scenes/ and resources/localizations/ (texts for the font)
    std::string fontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    float fixedFrameSeconds = 0;  // > 0: every frame lasts exactly this
    long frames = -1;             // > 0: stop after this many frames
    std::string screenshotPath;   // non-empty: write the last frame's picture as PNG (after `frames`)
    std::string frameStatsPath;   // non-empty: one JSON line per frame (frontend/FrameStats.h)
    bool sound = true;
    bool vsync = true;
    // The shown ads, drawn over the game by the window's overlay
    // (frontend/AdOverlay.h), which takes the presses on them. Whoever runs
    // the window decides what it is: Present hands the overlay to
    // `presentAds`, which makes it the networks' presenter (the player closes
    // the ads); Mirror draws what the networks' own presenter shows (no input
    // on ads); None draws no ads.
    enum class AdDisplay { None, Present, Mirror };
    AdDisplay ads = AdDisplay::None;
    std::function<void(std::shared_ptr<platform::ads::AdPresenter>)> presentAds;
};

// Runs until the driver ends the run, the window is closed or `frames`
// frames are done. Returns 0, or 1 when the window, the GL context or the
// screenshot cannot be made (with a log line). Main thread only.
int runWindowed(FrameDriver& driver, const WindowOptions& options);

}  // namespace frontend
