#pragma once
// One-shot timers of the ad mediation on the platform clock's monotonic time
// (virtual time in headless runs), for what the networks never report: an
// ad that never closes, a request that is never answered.
//
// While a timer is pending, a check posted to the engine's main-thread queue
// runs once a frame, fires every timer that is due and posts itself again;
// with no timer left it stops. Main thread only.
#include <cstdint>
#include <functional>

class AdvertTimers {
public:
    using Id = uint64_t;  // 0 is never a timer

    // `fire` runs once, on the main thread, `seconds` from now; a
    // non-positive time never fires (the timer is off).
    static Id after(double seconds, std::function<void()> fire);
    // A timer that fired or was cancelled already is ignored.
    static void cancel(Id& id);
    static size_t pending();
    // Drops every timer (tests, a replaced ad manager).
    static void resetForTests();
};
