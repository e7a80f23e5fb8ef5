#pragma once
// Puts every static class of the SDK core back to the state of a fresh
// process (the ad manager singleton included), so that each test starts clean. Tests call it in their fixture's
// set-up (and tear-down); the program never does.
class VEMUTestReset {
public:
    static void resetAll();
};
