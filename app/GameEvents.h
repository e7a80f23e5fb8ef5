#pragma once
// Feeds the events file (platform::EventRecorder) from the running game:
// log lines, scene loads, panels switched on or off, button clicks, sounds
// and preference writes and deletions. Level outcomes are recorded by the
// level flow itself. docs/events.md lists the kinds and their fields.
//
// Lifetime: attach() after the services are installed and the world exists;
// detach() (or the destructor) before either goes. Main thread, except the
// log sink, which may be called from any thread.
#include <memory>

#include "engine/World.h"
#include "platform/Log.h"

class GameEvents : public engine::WorldObserver {
public:
    GameEvents() = default;
    ~GameEvents() override;
    GameEvents(const GameEvents&) = delete;
    GameEvents& operator=(const GameEvents&) = delete;

    void attach(engine::World& world);
    void detach();

    void onSceneLoaded(int buildIndex, const std::string& name) override;
    void onActiveChanged(engine::GameObject& object, bool active) override;
    void onButtonClicked(const std::string& buttonName) override;
    void onSoundPlayed(const std::string& clip, engine::GameObject& source) override;

private:
    engine::World* m_world = nullptr;
    std::shared_ptr<platform::LogSink> m_logSink;
};
