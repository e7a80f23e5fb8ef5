/*
 * Plays one-shot clips through the AudioSource beside it, which start() looks up and playSound()
 * looks up again if it is not there yet.
 */
#include "game/AudiSource.h"

#include "platform/ProcessState.h"

engine::Ref<AudiSource> AudiSource::instance;

namespace {
[[maybe_unused]] const bool kReset =
    platform::ProcessState::add("AudiSource", platform::ProcessState::kState, [] { AudiSource::instance = nullptr; });
}  // namespace

// The latest awake wins, so callers must fetch instance anew after a scene load.
void AudiSource::awake() { instance = engine::Ref<AudiSource>(this); }

void AudiSource::start() { audioSource = engine::Ref<engine::AudioSource>(getComponent<engine::AudioSource>()); }

void AudiSource::playSound(const std::string& clip) {
    // A sound asked for before this object's first frame still plays.
    if (!audioSource) audioSource = engine::Ref<engine::AudioSource>(getComponent<engine::AudioSource>());
    if (engine::AudioSource* source = audioSource.get(); source && !clip.empty()) source->playOneShot(clip);
}
