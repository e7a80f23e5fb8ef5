// sdk-minimal: the smallest game on the SDK. One scene with an "About" button
// and the SDK's about panel; the SDK started; one level reported, which lets
// the end-of-level policy show its interstitial (a simulated network). It
// plays itself (clicks the buttons a player would) in virtual time, prints
// what happened and exits 0 when all of it did.
//
//   sdk-minimal [--assets DIR] [--data DIR]
//
// The SDK's calls to the native side are written to <data>/native_calls.jsonl.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/NativeBridge.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "sdk/SdkComponents.h"
#include "sdk/VEMULocalization.h"
#include "sdk/VEMUManager.h"
#include "sdk/VemuAbout.h"

#ifndef MINIMAL_ASSETS
#define MINIMAL_ASSETS "assets"
#endif

namespace {

// The game's one behaviour: labels its About button, hands the about panel
// its texts, opens the panel on a click, and reports its level.
class MiniGame : public engine::Behaviour {
public:
    engine::Ref<engine::UIButton> aboutButton;
    engine::Ref<engine::GameObject> aboutPanel;

    void start() override {
        if (auto* button = aboutButton.get()) button->label = VEMULocalization::getString("about");
        if (auto* panel = aboutPanel.get())
            if (auto* about = panel->getComponent<VemuAbout>())
                about->setAboutParam(std::string("Minimal"), std::string("A small game on the SDK"),
                                     std::string("https://example.com/privacy"), std::nullopt);
        VEMUManager::levelStart(host(), "1", 1, std::string("0"));
    }
    void openAbout() {
        if (auto* panel = aboutPanel.get()) panel->setActive(true);
    }
    void win() { VEMUManager::levelSuccess(host(), std::string("1"), 1, std::nullopt, std::string("0"), true); }

private:
    engine::Ref<engine::GameObject> host() { return engine::Ref<engine::GameObject>(&gameObject()); }
};

const char* kScene = R"({"name": "minimal", "objects": [
  {"name": "Game", "components": [{"type": "MiniGame", "aboutButton": {"ref": "About"}, "aboutPanel": {"ref": "AboutPanel"}}]},
  {"name": "About", "components": [{"type": "UIButton", "label": "About",
     "onClick": [{"target": {"ref": "Game"}, "component": "MiniGame", "method": "openAbout"}]}]},
  {"name": "AboutPanel", "active": false, "components": [
     {"type": "UIPanel"},
     {"type": "VemuAbout", "shareButton": {"ref": "Share"}, "privacyButton": {"ref": "Privacy"},
      "feedbackButton": {"ref": "Feedback"}, "closeButton": {"ref": "Close"},
      "appNameText": {"ref": "AppName"}, "appVersionText": {"ref": "AppVersion"}}],
   "children": [
     {"name": "AppName", "components": [{"type": "UIText"}]},
     {"name": "AppVersion", "components": [{"type": "UIText"}]},
     {"name": "Privacy", "components": [{"type": "UIButton"}, {"type": "UIText"}]},
     {"name": "Feedback", "components": [{"type": "UIButton"}, {"type": "UIText"}]},
     {"name": "Share", "components": [{"type": "UIButton", "label": "Share"}, {"type": "VemuShare"}]},
     {"name": "Close", "components": [{"type": "UIButton", "label": "Close"}]}]}
]})";

class StderrSink : public platform::LogSink {
public:
    void write(platform::LogChannel channel, const std::string& line) override {
        std::fprintf(stderr, "[%s] %s\n", platform::channelName(channel), line.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string assets = MINIMAL_ASSETS;
    std::string data = (std::filesystem::temp_directory_path() / "sdk-minimal").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--assets" || arg == "--data") && i + 1 < argc) (arg == "--assets" ? assets : data) = argv[++i];
        else {
            std::cerr << "usage: sdk-minimal [--assets DIR] [--data DIR]\n";
            return 2;
        }
    }
    std::filesystem::create_directories(data);
    const std::string calls = data + "/native_calls.jsonl";
    std::filesystem::remove(calls);

    // The platform services the SDK runs on; a virtual clock that the world
    // moves by each frame, so the run is the same every time.
    auto set = std::make_unique<platform::ServiceSet>();
    set->log = std::make_unique<platform::Log>();
    set->log->addSink(std::make_shared<StderrSink>());
    set->files = std::make_unique<platform::DesktopFiles>(assets, data);
    set->prefs = std::make_unique<platform::MemoryPreferences>();
    set->device = std::make_unique<platform::DesktopDevice>("en");
    auto clock = std::make_unique<platform::ManualClock>(platform::SystemClock().localNowTicks());
    platform::ManualClock* virtualClock = clock.get();
    set->clock = std::move(clock);
    set->random = std::make_unique<platform::StdRandom>();
    set->native = platform::makeDesktopNativeBridge(calls);
    platform::ScopedServices services(std::move(set));

    // The SDK's components and the game's own, then the scene.
    auto& registry = engine::ComponentRegistry::global();
    registerSdkComponents(registry);
    registry.add<MiniGame>("MiniGame")
        .field("aboutButton", &MiniGame::aboutButton)
        .field("aboutPanel", &MiniGame::aboutPanel)
        .method("openAbout", &MiniGame::openAbout);
    engine::World world;
    world.setVirtualClock(virtualClock);
    VEMUGameIdentity identity;  // the version and the name: the platform's and the "appname" text
    identity.appId = "com.example.minimal";
    VEMUManager::setGameIdentity(identity);
    VEMUManager::init();
    if (const platform::Status built = world.instantiateScene(engine::SceneJson::parse(kScene)); !built) {
        std::cerr << "sdk-minimal: " << built.error() << "\n";
        return 1;
    }

    auto frames = [&world](int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60.0f);
    };
    frames(60);  // the level starts; the network readies its ad
    bool ok = world.clickButton("About");
    frames(1);
    // (Privacy would open the browser: left to the player.)
    for (const char* button : {"Feedback", "Share", "Close"}) {
        ok = world.clickButton(button) && ok;
        frames(1);
    }
    world.findComponent<MiniGame>()->win();
    frames(120);  // the interstitial shows and closes

    std::ifstream in(calls);
    int lines = 0;
    bool mailed = false, shared = false, won = false, shown = false;
    for (std::string line; std::getline(in, line); ++lines) {
        mailed |= line.find("\"mailString\"") != std::string::npos;
        shared |= line.find("\"shareString\"") != std::string::npos;
        won |= line.find("level1_success") != std::string::npos;
        shown |= line.find("event-name,onAdShow") != std::string::npos;
    }
    std::cout << "sdk-minimal: " << VEMULocalization::getString("appname") << ", " << lines << " native calls"
              << (mailed ? ", feedback mailed" : "") << (shared ? ", shared" : "")
              << (won ? ", level 1 reported" : "") << (shown ? ", interstitial shown" : "") << "\n";
    return ok && mailed && shared && won && shown ? 0 : 1;
}
