#pragma once
// --script FILE: a scenario of one JSON object per line, run in order:
//   {"wait": frames}                       runs that many frames
//   {"click": "ButtonObjectName"}          clicks the active button so named
//   {"pointer": "down"|"move"|"up", "x": vx, "y": vy}
//                                          the primary pointer, viewport 0..1, y up
//   {"key": "back"}                        the back key
// Every command but "wait" takes effect in one frame of its own. A press that
// begins on an active button belongs to the button (gameplay never sees it)
// and clicks it when released over it, as in the window. Blank lines and
// lines starting with '#' are skipped. The run ends with the script, when the
// frame budget runs out or when the app quits.
#include <string>

#include "app/Runner.h"

struct ScriptResult {
    bool ok = true;
    std::string error;  // the first bad line ("line 3: ...")
    long frames = 0;
};

ScriptResult runScript(Runner& runner, const std::string& scriptText, long frameBudget);

// The active, interactable button object under a viewport point, or null
// (the topmost in scene order, as the window hit-tests).
engine::GameObject* buttonAt(engine::World& world, engine::Vec2 viewport);
