#include <emscripten.h>

#include "platform/web/Web.h"

// clang-format off
EM_JS(int, dom_can_vibrate, (), {
    return typeof navigator.vibrate === "function" ? 1 : 0;
});
EM_JS(void, dom_vibrate, (const int* steps, int count), {
    if (typeof navigator.vibrate !== "function") return;
    const pattern = [];
    for (let i = 0; i < count; ++i) pattern.push(HEAP32[(steps >> 2) + i]);
    // In a task of its own, after the frame that asked: the call goes out to
    // the browser's process, a few milliseconds of a slow phone's frame (a
    // hit's physics step), while the buzz comes as soon either way.
    setTimeout(() => { try { navigator.vibrate(pattern); } catch (e) {} }, 0);
});
// clang-format on

namespace platform {

namespace {

// navigator.vibrate: phones' browsers have it (a page may vibrate only after
// the player touched it, which a game's hit always follows); Safari has not.
class WebHaptics : public Haptics {
public:
    bool canVibrate() const override { return dom_can_vibrate() != 0; }
    void vibrate(const std::vector<int>& patternMs) override {
        const std::vector<int> pattern = boundedPattern(patternMs);
        if (!pattern.empty()) dom_vibrate(pattern.data(), static_cast<int>(pattern.size()));
    }
};

}  // namespace

std::unique_ptr<Haptics> makeWebHaptics() { return std::make_unique<WebHaptics>(); }

}  // namespace platform
