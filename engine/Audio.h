#pragma once
// One-shot sound: AudioSource::playOneShot(clip) tells the world's observers
// (the frontend mixes the clip over whatever plays; headless runs record it).
// Clips are names of files in assets/sounds/ without extension. While the
// world's sound is off (World::setSoundOn) nothing is heard, but observers
// still hear of every one-shot.
#include <string>

#include "engine/GameObject.h"

namespace engine {

class AudioSource : public Component {
public:
    float volume = 1.0f;
    void playOneShot(const std::string& clip);
};

}  // namespace engine
