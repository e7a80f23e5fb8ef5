#include <iostream>

#include "app/App.h"

// Until the window is built into this program, a windowed start runs the
// same game headless.
int runWindowed(const AppOptions& options) {
    std::cerr << "dominoes: this build has no window; running headless\n";
    AppOptions headless = options;
    headless.headless = true;
    return runHeadless(headless);
}
