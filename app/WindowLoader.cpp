/*
 * Builds a list of places for the window module, opens the first that is there and returns the
 * address of its entry function. Only a missing file moves the search on; a failed open or a
 * missing entry ends it with an error.
 */
#include "app/WindowLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string> candidates() {
    // A variable set to an empty string counts as unset. A given path is the sole candidate, with
    // no fallback to the usual places.
    if (const char* path = std::getenv("DOMINOES_WINDOW_MODULE"); path && *path) return {path};
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {frontend::kWindowModuleFile};  // the loader's own search path
    const std::filesystem::path dir = self.parent_path();
    return {(dir / frontend::kWindowModuleFile).string(),
            (dir / ".." / "lib" / "dominoes" / frontend::kWindowModuleFile).lexically_normal().string()};
}

}  // namespace

platform::Result<frontend::WindowModuleEntry> openWindowModule() {
    const std::vector<std::string> paths = candidates();
    std::string tried;
    for (const std::string& path : paths) {
        // A sole candidate skips the existence test and goes to dlopen, whose message then
        // explains the failure.
        std::error_code ec;
        // A missing file is the next place to look; a file that is there and
        // does not open (a missing SDL2, a stale build) is the answer.
        if (paths.size() > 1 && path.find('/') != std::string::npos && !std::filesystem::exists(path, ec)) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        // RTLD_NOW resolves the module's functions here, so an unresolved one fails the open
        // instead of a later call. The handle is never closed, as the returned entry points into
        // the module.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            return platform::fail("cannot load the window module: " + std::string(why ? why : path));
        }
        void* entry = dlsym(handle, frontend::kWindowModuleEntry);
        if (!entry)
            return platform::fail("cannot load the window module: " + path + " has no " + frontend::kWindowModuleEntry);
        return reinterpret_cast<frontend::WindowModuleEntry>(entry);
    }
    return platform::fail("cannot load the window module: no " + std::string(frontend::kWindowModuleFile) +
                          " (looked for " + tried + ")");
}
