/*
 * Collects reset callbacks in one list and runs them sorted by stage, then by name. Both
 * resetAll() and names() sort through the same helper, so the listing matches the run order
 * however registration was ordered.
 */
#include "platform/ProcessState.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace platform {

namespace {

struct Reset {
    std::string name;
    int stage = ProcessState::kState;
    std::function<void()> run;
};

std::vector<Reset>& registry() {
    // Built on first use, so static initialisers in other source files can register in any order.
    static std::vector<Reset> resets;
    return resets;
}

// The pointers aim into the registry's vector, so they hold only until the next add().
std::vector<const Reset*> inOrder() {
    std::vector<const Reset*> out;
    for (const Reset& r : registry()) out.push_back(&r);
    std::sort(out.begin(), out.end(), [](const Reset* a, const Reset* b) {
        return std::tie(a->stage, a->name) < std::tie(b->stage, b->name);
    });
    return out;
}

}  // namespace

bool ProcessState::add(std::string name, int stage, std::function<void()> reset) {
    registry().push_back({std::move(name), stage, std::move(reset)});
    return true;
}

void ProcessState::resetAll() {
    for (const Reset* r : inOrder()) r->run();
}

std::vector<std::string> ProcessState::names() {
    std::vector<std::string> out;
    for (const Reset* r : inOrder()) out.push_back(r->name);
    return out;
}

}  // namespace platform
