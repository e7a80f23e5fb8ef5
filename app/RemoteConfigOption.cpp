#include "app/RemoteConfigOption.h"

#include "engine/Task.h"
#include "engine/World.h"
#include "platform/Services.h"
#include "sdk/VEMUManager.h"

namespace {

bool g_running = false;

// The start scene's bootstrap object starts the SDK when the scene loads; a
// build without one must not keep a run waiting for ever.
constexpr int kStartupFrames = 300;

engine::Task refreshAfterStartup() {
    for (int frame = 0; !VEMUManager::m_ifInit; ++frame) {
        if (frame == kStartupFrames) {
            platform::Services::log().error("dominoes: --remote-config: the SDK did not start, no refresh");
            g_running = false;
            co_return;
        }
        co_await engine::nextFrame();
    }
    engine::Task refresh = VEMUManager::updateRemoteConfig();
    co_await refresh;
    g_running = false;
}

}  // namespace

std::string RemoteConfigOption::check(const std::string& url) {
    if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) return {};
    return "--remote-config needs an http:// or https:// address, not '" + url + "'";
}

void RemoteConfigOption::start(engine::World& world, const std::string& url) {
    if (url.empty()) return;
    VEMUManager::setServerBaseUrlOverride(url);
    g_running = true;
    world.sequences().start(refreshAfterStartup());
}

bool RemoteConfigOption::running() { return g_running; }
