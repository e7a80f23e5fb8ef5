#pragma once
// --script FILE: a scenario of one JSON object per line, run in order:
//   {"wait": frames}                       runs that many frames
//   {"click": "ButtonObjectName"}          clicks the active button so named
//   {"pointer": "down"|"move"|"up", "x": vx, "y": vy}
//                                          the primary pointer, viewport 0..1, y up,
//                                          read on a 1/4096 grid (the same turn at
//                                          every window size up to 4096 pixels)
//   {"key": "back"}                        the back key
// Every command but "wait" takes effect in one frame of its own. A press that
// begins on an active button belongs to the button (gameplay never sees it)
// and clicks it when released over it, as in the window. Blank lines and
// lines starting with '#' are skipped. The whole script is checked before it
// runs. The run ends with the script, when the frame budget runs out or when
// the app quits.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Runner.h"
#include "platform/Result.h"

// A parsed script, played one frame at a time: the headless runner and the
// window both feed each frame's input from it.
class Script {
public:
    // Fails ("line N: ...") at the first line that is not a command, or at a
    // wait longer than the run can go: `frameLimit` frames (the run's
    // --frames), or kMaxWaitFrames when the run has no limit (< 0).
    platform::Status parse(const std::string& text, long frameLimit = -1);
    static constexpr long kMaxWaitFrames = 60L * 60 * 60 * 24;  // a day of 1/60 s frames
    // Feeds the input of the coming frame; false when the script is over.
    bool beforeFrame(engine::World& world);

private:
    void apply(const nlohmann::json& command, engine::World& world);

    std::vector<nlohmann::json> m_commands;
    size_t m_next = 0;
    long m_waiting = 0;
    std::string m_pressedButton;  // the button that owns the current press, if any
};

struct ScriptResult {
    bool ok = true;
    std::string error;  // the first bad line ("line 3: ...")
    long frames = 0;
};

// Runs a whole script headless; frameBudget < 0 means no limit.
ScriptResult runScript(Runner& runner, const std::string& scriptText, long frameBudget);
ScriptResult runScript(Runner& runner, Script& script, long frameBudget);

// The text of a script file; fails (with one line) when it cannot be read.
platform::Result<std::string> readScriptFile(const std::string& path);

// --script FILE, read and checked before the run starts, for the headless
// run and the window alike (`frameLimit` as Script::parse). Without a path
// `script` stays empty; false (after one "dominoes: ..." line on stderr) when
// the file cannot be read or a line is not a command.
[[nodiscard]] bool loadScriptFile(const std::string& path, long frameLimit, std::optional<Script>& script);

// The active, interactable button object under a viewport point, or null
// (the topmost in scene order, as the window hit-tests).
engine::GameObject* buttonAt(engine::World& world, engine::Vec2 viewport);
