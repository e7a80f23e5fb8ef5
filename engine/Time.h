#pragma once
// Frame time. deltaTime() is the duration of the current frame in seconds;
// time() is game time since start (the sum of every frame's duration);
// localNowTicks() is the local date and time as 100 ns ticks from year 1,
// read from the installed platform clock (virtual in headless runs).
#include <cstdint>

namespace engine {

class Time {
public:
    float deltaTime() const { return m_deltaTime; }
    double time() const { return m_time; }
    int64_t frameCount() const { return m_frameCount; }
    int64_t localNowTicks() const;
    double monotonicSeconds() const;

    // Longest frame the engine accepts: a stall (debugger, window drag) does
    // not turn into one huge physics step.
    static constexpr float kMaxDeltaTime = 0.1f;

private:
    friend class World;
    float m_deltaTime = 0;
    double m_time = 0;
    int64_t m_frameCount = 0;
};

}  // namespace engine
