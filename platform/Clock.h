#pragma once
// Wall and monotonic clocks. The engine's time (engine/Time.h) reads these.
//
// Local date and time are 100 ns ticks counted from 0001-01-01 00:00 local
// time (the proleptic Gregorian calendar), so one second is 10'000'000 ticks.
#include <cstdint>

namespace platform {

constexpr int64_t kTicksPerSecond = 10'000'000;

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t localNowTicks() const = 0;
    virtual double monotonicSeconds() const = 0;
};

// The machine's clocks.
class SystemClock : public Clock {
public:
    int64_t localNowTicks() const override;
    double monotonicSeconds() const override;
};

// A clock that only moves when told: tests and headless runs (virtual time).
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t startTicks = 0) : m_ticks(startTicks) {}
    int64_t localNowTicks() const override { return m_ticks; }
    double monotonicSeconds() const override { return m_monotonic; }
    void advance(double seconds) {
        m_ticks += static_cast<int64_t>(seconds * kTicksPerSecond + (seconds >= 0 ? 0.5 : -0.5));
        m_monotonic += seconds;
    }
    void setLocalTicks(int64_t ticks) { m_ticks = ticks; }

private:
    int64_t m_ticks;
    double m_monotonic = 0;
};

// Seconds on the machine's monotonic clock from an unspecified start, for
// measuring spans (frame statistics). Read straight from the C library: in
// the browser one call out to performance.now(), where std::chrono's
// steady_clock goes through an exception trampoline and back.
double steadySeconds();

// Ticks of a local calendar date and time (for tests and fixtures).
int64_t ticksFromLocal(int year, int month, int day, int hour, int minute, int second);

}  // namespace platform
