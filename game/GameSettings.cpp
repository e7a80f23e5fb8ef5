/*
 * Keeps the two switches in process-wide caches in front of the stored preferences. The getters
 * fill a cache on first use, and the setters update cache and preference together, so the two
 * agree without another read. vibrate checks its switch first, then records the pulse and drives
 * the motor with the same pattern.
 */
#include "game/GameSettings.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "game/GameLog.h"
#include "platform/ProcessState.h"
#include "platform/Services.h"

namespace {

// An empty optional means not read yet, which is distinct from a stored off.
std::optional<bool> g_sound;
std::optional<bool> g_vibration;

// The bool exists only so that its initialiser registers the reset at program start.
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("GameSettings", platform::ProcessState::kState, &GameSettings::resetForTests);

// An on/off switch stored as 1 or 0; absent is on. Anything else is said
// once and read as on.
bool readSwitch(const char* key) {
    const platform::Preferences::Value stored = platform::Services::prefs().get(key);
    if (std::holds_alternative<std::monostate>(stored)) return true;
    if (const auto* number = std::get_if<int64_t>(&stored); number && (*number == 0 || *number == 1))
        return *number == 1;
    // The result is cached by the caller, so the warning does not repeat until a reset.
    gamelog::warning(std::string("settings: the stored \"") + key + "\" is not 1 or 0; it is on");
    return true;
}

bool& cached(std::optional<bool>& slot, const char* key) {
    if (!slot) slot = readSwitch(key);
    return *slot;
}

}  // namespace

bool GameSettings::soundOn() { return cached(g_sound, KEY_SOUND); }

bool GameSettings::vibrationOn() { return cached(g_vibration, KEY_VIBRATION); }

void GameSettings::setSoundOn(engine::World& world, bool on) {
    g_sound = on;
    platform::Services::prefs().setInt(KEY_SOUND, on ? 1 : 0);
    world.setSoundOn(on);
}

void GameSettings::setVibrationOn(bool on) {
    g_vibration = on;
    platform::Services::prefs().setInt(KEY_VIBRATION, on ? 1 : 0);
}

void GameSettings::apply(engine::World& world) { world.setSoundOn(soundOn()); }

const char* GameSettings::nameOf(Pulse pulse) { return pulse == Pulse::Hit ? "hit" : "win"; }

std::vector<int> GameSettings::patternOf(Pulse pulse) {
    // A short tap for the hit; three rising beats for the win.
    if (pulse == Pulse::Hit) return {40};
    // On and off times alternate, starting with on: 60 on, 80 off, 60 on, 80 off, 160 on, 440 ms
    // in total.
    return {60, 80, 60, 80, 160};
}

void GameSettings::vibrate(Pulse pulse) {
    if (!vibrationOn()) return;
    const std::vector<int> pattern = patternOf(pulse);
    nlohmann::ordered_json event;
    event["kind"] = "vibrate";
    event["pulse"] = nameOf(pulse);
    event["pattern"] = pattern;
    platform::Services::events().record(std::move(event));
    platform::Services::haptics().vibrate(pattern);
}

void GameSettings::resetForTests() {
    g_sound.reset();
    g_vibration.reset();
}
