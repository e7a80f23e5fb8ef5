#pragma once
// The game on a web page: the canvas with a WebGL 2 context, the same
// SceneRenderer, UIRenderer and AdOverlay as the desktop window, input from
// the page's touch, mouse, key and history events, sound through Web Audio.
//
// runInBrowser() sets everything up and hands the loop to the browser: one
// call per animation frame, which runs the driver's frames in fixed steps
// of `frameSeconds` for the time that passed (at most engine::Time's clamp
// in one go, so a tab that was hidden does not race to catch up) and draws
// what changed. A page that has drawn nothing and had no input for half a
// second rests on a timer instead (a tick every 50 ms, the steps going on
// as before), so the browser makes no frames for it; the first input,
// resize or visibility change, or a tick that draws, brings back animation
// frames at once.
//
// Input: the first finger down is the pointer until it lifts (others are
// ignored), mouse button 0 likewise; Escape and the browser's back action
// (the page keeps one history entry of its own to catch it) are the back
// key. The canvas is sized to the viewport times devicePixelRatio.
//
// The page (web/page/index.html) is told through window.dominoesPage: ready()
// after the first drawn frame, noWebGL() when WebGL 2 is missing.
#include <functional>
#include <memory>
#include <string>

#include "frontend/Window.h"
#include "platform/ads/AdPresenter.h"

namespace frontend {

struct BrowserOptions {
    std::string assetsDir;  // sounds/, scenes/, resources/localizations/
    std::string fontPath;   // the packaged UI font
    float frameSeconds = 1.0f / 60.0f;
    // Makes the page's ad overlay the networks' presenter (the player closes
    // the ads), as WindowOptions::presentAds does for the desktop window.
    std::function<void(std::shared_ptr<platform::ads::AdPresenter>)> presentAds;
};

// Returns 0 once the loop is handed over (the page runs on), 1 when the
// canvas has no WebGL 2 (the page says so).
int runInBrowser(FrameDriver& driver, const BrowserOptions& options);

}  // namespace frontend
