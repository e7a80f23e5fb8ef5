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
// resetAll() runs every registered reset: first those of stage kOwners
// (singletons that hold other state), then kState, each stage by name.
// Tests call it in their fixtures; the program never does. Main thread only
// (registration happens during static initialisation).
#include <functional>
#include <string>
#include <vector>

namespace platform {

class ProcessState {
public:
    static constexpr int kOwners = 0;
    static constexpr int kState = 1;

    // Always true (for the registering constant).
    static bool add(std::string name, int stage, std::function<void()> reset);
    static void resetAll();
    // The registered names in the order resetAll() runs them.
    static std::vector<std::string> names();
};

}  // namespace platform
