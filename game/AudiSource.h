#pragma once
// The level scene's sound player: three scene-assigned clips (names of files
// in assets/sounds/ without extension) played as one-shots on the AudioSource
// of the same object, mixed over whatever that source already plays.
// instance is replaced by each newly loaded level scene. Main thread only.
#include <string>

#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

class AudiSource : public engine::Behaviour {
public:
    static engine::Ref<AudiSource> instance;

    engine::Ref<engine::AudioSource> audioSource;
    std::string dominoesfalling;
    std::string fail;
    std::string complete;

    void awake() override;
    void start() override;
    // Plays the clip once; an empty clip name or a missing source plays nothing.
    void playSound(const std::string& clip);
};
