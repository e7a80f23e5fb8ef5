#pragma once
// The player's settings, kept in the preferences across runs:
//
//   key          type     values                          default
//   "sound"      integer  1 on, 0 off                     1
//   "vibration"  integer  1 on, 0 off                     1
//   "language"   text     "en", "zh", "" as the system    ""  (kept by VEMULocalization)
//
// Read once, on first use; a stored value of another type, or an integer
// other than 0 and 1, is one warning line and the default. The start scene
// and every level scene put the sound setting into their world (apply())
// before anything plays; the language goes through the SDK's localization
// (VEMULocalization::setLanguageChoice). Vibration: vibrate() asks the
// platform's motor (platform::Services::haptics()) for a pulse while the
// setting is on, and records it in the events file ("vibrate" lines), so a
// run without a motor shows what a phone would have felt. Main thread only.
#include <string>
#include <vector>

namespace engine {
class World;
}

class GameSettings {
public:
    static constexpr const char* KEY_SOUND = "sound";
    static constexpr const char* KEY_VIBRATION = "vibration";

    static bool soundOn();
    static bool vibrationOn();
    // Stored at once; the world's clips stop at once when switched off.
    static void setSoundOn(engine::World& world, bool on);
    static void setVibrationOn(bool on);
    // The stored sound setting, into the world.
    static void apply(engine::World& world);

    // The pulses of the game: the ball's first hit on a domino, and a won level.
    enum class Pulse { Hit, Win };
    static const char* nameOf(Pulse pulse);
    // Milliseconds on, off, on, ...
    static std::vector<int> patternOf(Pulse pulse);
    // While vibration is on: one "vibrate" event and the pattern on the motor.
    static void vibrate(Pulse pulse);

    // Back to "not read".
    static void resetForTests();
};
