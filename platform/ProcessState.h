#pragma once
// State that lives for the process (static fields of the game and the SDK)
// and how tests put it back to that of a fresh process.
//
// Every class with such state registers its reset once, in the file that
// defines the state, so no list of reset calls can miss one:
//
//   [[maybe_unused]] const bool kReset =
//       platform::ProcessState::add("VEMUReport", platform::ProcessState::kState, &VEMUReport::resetForTests);
//
// resetAll() runs every registered reset stage by stage, each stage by name:
//   kOwners   singletons that hold other state (the ad manager and its
//             controllers end here, so nothing of theirs is left to call);
//   kQueue    the main-thread queue, drained once the owners are gone (what
//             the networks already said is delivered, to nobody);
//   kNetworks the simulated ad networks, their pump, the ad timers and the
//             TopOn routers, fresh and in normal (not step) mode;
//   kState    plain values (flags, names, caches, options).
// Tests call it in their fixtures; the program never does. Main thread only
// (registration happens during static initialisation).
#include <functional>
#include <string>
#include <vector>

namespace platform {

class ProcessState {
public:
    static constexpr int kOwners = 0;
    static constexpr int kQueue = 1;
    static constexpr int kNetworks = 2;
    static constexpr int kState = 3;

    // Always true (for the registering constant).
    static bool add(std::string name, int stage, std::function<void()> reset);
    static void resetAll();
    // The registered names in the order resetAll() runs them.
    static std::vector<std::string> names();
};

}  // namespace platform
