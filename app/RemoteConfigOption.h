#pragma once
// `dominoes --remote-config URL`: for operators and tests, runs the global
// configuration refresh (and the ad refresh it ends with) once, against URL
// as the configuration server's base address, as soon as the SDK has
// started. The game itself starts no refresh.
//
// Main thread only; one refresh per process.
#include <string>

namespace engine {
class World;
}

class RemoteConfigOption {
public:
    // Empty when `url` can be a base address (it begins with "http://" or
    // "https://"; which hosts plain http may reach is decided when the
    // request goes out); otherwise why not.
    static std::string check(const std::string& url);

    // Sets `url` as the SDK's base address override and starts in `world` a
    // sequence that waits (a frame at a time, at most 300 frames) until
    // VEMUManager::init has run, then runs VEMUManager::updateRemoteConfig to
    // its end; without a start-up it writes one error line and ends. Nothing
    // when `url` is empty.
    static void start(engine::World& world, const std::string& url);

    // True from start() until that refresh has ended.
    static bool running();
};
