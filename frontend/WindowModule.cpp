#include "frontend/WindowModule.h"

extern "C" __attribute__((visibility("default"))) int dominoes_window_run(
    int abi, frontend::FrameDriver& driver, const frontend::WindowOptions& options) {
    if (abi != frontend::kWindowModuleAbi) return frontend::kWindowModuleAbiMismatch;
    return frontend::runWindowed(driver, options);
}

// The entry keeps the type the program calls it through.
static_assert(sizeof(&dominoes_window_run) == sizeof(frontend::WindowModuleEntry));
