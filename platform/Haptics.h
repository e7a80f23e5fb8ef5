#pragma once
// The device's vibration motor.
//
// A pattern is a list of milliseconds: on, off, on, ... (as the web's
// navigator.vibrate takes it); a new pattern replaces one still running.
// Implementations: NoHaptics (no motor: the default, and a desktop window
// without a haptic device), HeadlessHaptics (runs without a window: a motor
// whose only output is what the game records in the events file), the
// window's SDL haptic device (frontend/Window.cpp) and the browser's
// navigator.vibrate (platform/web). Main thread only.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform {

class Haptics {
public:
    virtual ~Haptics() = default;
    // Whether the device can vibrate at all (a settings screen shows its
    // vibration switch only then).
    virtual bool canVibrate() const = 0;
    // Plays `patternMs`; nothing where there is no motor. Never blocks.
    virtual void vibrate(const std::vector<int>& patternMs) = 0;
};

class NoHaptics : public Haptics {
public:
    bool canVibrate() const override { return false; }
    void vibrate(const std::vector<int>&) override {}
};

class HeadlessHaptics : public Haptics {
public:
    bool canVibrate() const override { return true; }
    void vibrate(const std::vector<int>&) override {}
};

// The longest pattern and step a caller can ask for: longer ones are cut
// (a pattern read from data must not keep a motor running).
inline constexpr size_t kMaxVibrationSteps = 16;
inline constexpr int kMaxVibrationStepMs = 1000;
// `patternMs` cut to those limits, negative steps as 0. (Inline: the window
// module uses it, and the program exports only what it links.)
inline std::vector<int> boundedPattern(const std::vector<int>& patternMs) {
    std::vector<int> out;
    for (size_t i = 0; i < patternMs.size() && i < kMaxVibrationSteps; ++i)
        out.push_back(std::clamp(patternMs[i], 0, kMaxVibrationStepMs));
    return out;
}

}  // namespace platform
