#pragma once
// What one window frame (desktop) or animation frame (browser) cost, part by
// part, for benchmarks and tests: the desktop's --frame-stats file (one JSON
// object per line) and the page's window.dominoesPage.frameStats().
//
// {"frame": 12, "inputs": 3, "steps": 1, "worldMs": 0.21, "stepMs": 0.21, "physicsMs": 0.12,
//  "drawn": true, "prepareMs": 0.02, "sceneMs": 0.35, "uiMs": 0.18}
//
// frame: counted from 1; inputs: pointer and key events the window had
// received before the frame ran (so a test finds the first frame after one); steps: world frames run in it (the browser runs
// fixed 1/60 s steps for the time that passed); worldMs: those steps,
// physics included; stepMs: the last step alone (one 1/60 s world frame);
// physicsMs: the physics' fixed steps of that last step; drawn: whether a
// picture was submitted (render on demand: nothing changed, nothing drawn);
// prepareMs: collecting and signing what is drawn (every frame); sceneMs,
// uiMs: submitting the 3D scene and the UI with the ads (drawn frames only).
#include <cstdio>
#include <string>

#include "frontend/FramePainter.h"

namespace frontend {

struct FrameRecord {
    long frame = 0;
    long inputs = 0;  // pointer and key events received before this frame
    int steps = 0;
    double worldMs = 0, stepMs = 0, physicsMs = 0;
    bool drawn = false;
    PaintTimings paint;

    std::string json() const {
        char text[320];
        std::snprintf(text, sizeof text,
                      "{\"frame\":%ld,\"inputs\":%ld,\"steps\":%d,\"worldMs\":%.4f,\"stepMs\":%.4f,\"physicsMs\":%.4f,"
                      "\"drawn\":%s,\"prepareMs\":%.4f,\"sceneMs\":%.4f,\"uiMs\":%.4f}",
                      frame, inputs, steps, worldMs, stepMs, physicsMs, drawn ? "true" : "false", paint.prepareMs,
                      drawn ? paint.sceneMs : 0.0, drawn ? paint.uiMs : 0.0);
        return text;
    }
};

}  // namespace frontend
