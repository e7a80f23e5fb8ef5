#pragma once
// Finds and opens the window module (frontend/WindowModule.h) for `dominoes`.
//
// Where it looks, first match wins:
//   1. $DOMINOES_WINDOW_MODULE, a path to the module file (tests, odd installs)
//   2. beside the program:            <dir of the program>/libdominoes-window.so
//   3. the installed layout:          <dir of the program>/../lib/dominoes/libdominoes-window.so
// The module is opened once per process and stays open.
#include <string>

#include "frontend/WindowModule.h"
#include "platform/Result.h"

// The module's entry; fails with one line that says which file failed and
// why (the loader's own message).
platform::Result<frontend::WindowModuleEntry> openWindowModule();
