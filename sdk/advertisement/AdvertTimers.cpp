#include "sdk/advertisement/AdvertTimers.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"

namespace {

struct Timer {
    double due;
    std::function<void()> fire;
};

struct TimerState {
    std::map<AdvertTimers::Id, Timer> timers;
    AdvertTimers::Id next = 1;
    bool posted = false;
    int generation = 0;
};

// Never destroyed: placements and controllers cancel their timers in their
// destructors, which may run after this file's statics are gone (the ad
// manager singleton lives until the process ends).
TimerState& state() {
    static TimerState* s = new TimerState;
    return *s;
}

void check(int generation);

void post() {
    TimerState& s = state();
    if (s.posted) return;
    s.posted = true;
    const int generation = s.generation;
    engine::MainThreadQueue::global().post([generation] { check(generation); });
}

void check(int generation) {
    TimerState& s = state();
    if (generation != s.generation) return;
    s.posted = false;
    const double now = platform::Services::clock().monotonicSeconds();
    std::vector<std::function<void()>> due;
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        if (it->second.due <= now) {
            due.push_back(std::move(it->second.fire));
            it = s.timers.erase(it);
        } else {
            ++it;
        }
    }
    // Fired after the table is consistent: a timer's work may add or cancel timers.
    for (auto& fire : due) fire();
    if (!state().timers.empty()) post();
}

}  // namespace

AdvertTimers::Id AdvertTimers::after(double seconds, std::function<void()> fire) {
    if (!(seconds > 0) || !fire) return 0;
    TimerState& s = state();
    const Id id = s.next++;
    s.timers[id] = {platform::Services::clock().monotonicSeconds() + seconds, std::move(fire)};
    post();
    return id;
}

void AdvertTimers::cancel(Id& id) {
    if (id) state().timers.erase(id);
    id = 0;
}

size_t AdvertTimers::pending() { return state().timers.size(); }

void AdvertTimers::resetForTests() {
    TimerState& s = state();
    s.timers.clear();
    s.posted = false;
    ++s.generation;
}

namespace {
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("AdvertTimers", platform::ProcessState::kNetworks, &AdvertTimers::resetForTests);
}  // namespace
