#pragma once
// Plays the world's one-shot sounds through SDL2_mixer.
//
// Listens as a WorldObserver: each onSoundPlayed(clip, source) plays
// <soundsDir>/<clip>.wav once on a free mixer channel, mixed over whatever
// is already playing, at the source's AudioSource volume. Clips are loaded
// on first use and kept. While the world's sound is off nothing plays, and
// switching it off stops every channel at once.
//
// Without a sound device (open() fails) the player stays silent and says so
// in one log line; a missing or unreadable clip is one log line per clip.
// Main thread; the SDL audio subsystem is opened and closed by this class.
#include <map>
#include <set>
#include <string>

#include "engine/World.h"

struct Mix_Chunk;

namespace frontend {

class SoundPlayer : public engine::WorldObserver {
public:
    explicit SoundPlayer(std::string soundsDir);
    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // False (silent from then on) when there is no usable sound device.
    bool open();
    bool isOpen() const { return m_open; }

    void onSoundPlayed(const std::string& clip, engine::GameObject& source) override;
    void onSoundSwitched(bool on) override;

    // Plays a clip by name; false when silent, missing or no channel is free.
    bool play(const std::string& clip, float volume = 1.0f);

private:
    Mix_Chunk* chunk(const std::string& clip);

    std::string m_soundsDir;
    bool m_open = false;
    bool m_audioInitialised = false;
    std::map<std::string, Mix_Chunk*> m_chunks;
    std::set<std::string> m_missing;
};

}  // namespace frontend
