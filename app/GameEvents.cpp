/*
 * Turns what the running game reports into events for the shared recorder. attach hooks into three
 * sources, the world's observer calls, the log and the preferences, and detach unhooks the same
 * three. The callbacks here each build one ordered JSON object and pass it to the local record,
 * while log lines go through their own sink. A non-null m_world marks the object as attached.
 */
#include "app/GameEvents.h"

#include <nlohmann/json.hpp>

#include "engine/UI.h"
#include "platform/Services.h"

namespace {

using Event = nlohmann::ordered_json;

void record(Event event) { platform::Services::events().record(std::move(event)); }

}  // namespace

// The world holds a plain pointer to this observer, which would dangle if it stayed registered.
GameEvents::~GameEvents() { detach(); }

void GameEvents::attach(engine::World& world) {
    // Makes a second attach move the hooks instead of registering them twice.
    detach();
    m_world = &world;
    world.addObserver(this);
    // Kept as a member because detach must hand the same sink back to removeSink.
    m_logSink = std::make_shared<platform::EventLogSink>(platform::Services::events());
    platform::Services::log().addSink(m_logSink);
    platform::Services::prefs().setObserver([](const std::string& key, const platform::Preferences::Value& value) {
        Event event;
        event["kind"] = "pref";
        event["key"] = key;
        if (const auto* s = std::get_if<std::string>(&value)) {
            event["op"] = "set";
            event["value"] = *s;
        } else if (const auto* i = std::get_if<int64_t>(&value)) {
            event["op"] = "set";
            event["value"] = *i;
        } else {
            // Whatever is neither a string nor a 64-bit integer lands here, so a further type in
            // Value would need a branch of its own above.
            event["op"] = "delete";
            event["value"] = nullptr;
        }
        record(std::move(event));
    });
}

void GameEvents::detach() {
    // Makes a repeated detach, or one without an attach, do nothing.
    if (!m_world) return;
    m_world->removeObserver(this);
    platform::Services::log().removeSink(m_logSink);
    platform::Services::prefs().setObserver({});
    m_logSink.reset();
    m_world = nullptr;
}

void GameEvents::onSceneLoaded(int buildIndex, const std::string& name) {
    Event event;
    event["kind"] = "scene";
    event["buildIndex"] = buildIndex;
    event["name"] = name;
    record(std::move(event));
}

void GameEvents::onActiveChanged(engine::GameObject& object, bool active) {
    // Panels only: the mirrored dominoes and props switch too, and would bury
    // the screens in noise.
    if (!object.getComponent<engine::UIPanel>()) return;
    Event event;
    event["kind"] = "active";
    event["name"] = object.name();
    event["active"] = active;
    record(std::move(event));
}

void GameEvents::onButtonClicked(const std::string& buttonName) {
    Event event;
    event["kind"] = "click";
    event["button"] = buttonName;
    record(std::move(event));
}

void GameEvents::onSoundPlayed(const std::string& clip, engine::GameObject& source) {
    Event event;
    event["kind"] = "sound";
    event["clip"] = clip;
    event["source"] = source.name();
    // Sound off: the clip that would have played, not heard.
    if (!source.world().soundOn()) event["muted"] = true;
    record(std::move(event));
}
