#include "frontend/SoundPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>

#include "engine/Audio.h"
#include "platform/Services.h"

namespace frontend {

namespace {
// Enough for a whole chain of dominoes clacking at once.
constexpr int kChannels = 24;

// ALSA prints its own lines to stderr when there is no sound card (eight for
// a missing card, before SDL says it cannot open the device); our one warning
// says it. SDL opens libasound itself on demand: the library is opened first,
// its message handler set to one that says nothing, and kept open so SDL gets
// the very instance. Without libasound there is nothing to quiet.
extern "C" void dominoesAlsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return false;
        using SetHandler = int (*)(decltype(&dominoesAlsaSaysNothing));
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&dominoesAlsaSaysNothing);
        return true;
    }();
    (void)done;
}
}  // namespace

SoundPlayer::SoundPlayer(std::string soundsDir) : m_soundsDir(std::move(soundsDir)) {}

SoundPlayer::~SoundPlayer() {
    if (m_open) Mix_HaltChannel(-1);
    for (auto& [name, chunk] : m_chunks) Mix_FreeChunk(chunk);
    if (m_open) Mix_CloseAudio();
    if (m_audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundPlayer::open() {
    if (m_open) return true;
    std::string reason;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
    } else {
        m_audioInitialised = true;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) reason = Mix_GetError();
    }
    if (!reason.empty()) {
        platform::Services::log().warning("frontend: no sound device (" + reason + "), the game runs silent");
        return false;
    }
    Mix_AllocateChannels(kChannels);
    m_open = true;
    return true;
}

Mix_Chunk* SoundPlayer::chunk(const std::string& clip) {
    if (auto it = m_chunks.find(clip); it != m_chunks.end()) return it->second;
    if (m_missing.count(clip)) return nullptr;
    // Clip names come from scene data: only plain names reach the file system.
    const bool plain = !clip.empty() && clip.find('/') == std::string::npos &&
                       clip.find('\\') == std::string::npos && clip.find("..") == std::string::npos;
    Mix_Chunk* loaded = plain ? Mix_LoadWAV((m_soundsDir + "/" + clip + ".wav").c_str()) : nullptr;
    if (!loaded) {
        m_missing.insert(clip);
        platform::Services::log().warning("frontend: cannot load sound '" + clip + "' (" +
                                          (plain ? std::string(Mix_GetError()) : std::string("not a clip name")) + ")");
        return nullptr;
    }
    m_chunks[clip] = loaded;
    return loaded;
}

bool SoundPlayer::play(const std::string& clip, float volume) {
    if (!m_open) return false;
    Mix_Chunk* c = chunk(clip);
    if (!c) return false;
    const int channel = Mix_PlayChannel(-1, c, 0);
    if (channel < 0) return false;  // every channel busy: this one-shot is dropped
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    return true;
}

void SoundPlayer::onSoundPlayed(const std::string& clip, engine::GameObject& source) {
    if (!source.world().soundOn()) return;
    const auto* audio = source.getComponent<engine::AudioSource>();
    play(clip, audio ? audio->volume : 1.0f);
}

void SoundPlayer::onSoundSwitched(bool on) {
    if (!on && m_open) Mix_HaltChannel(-1);
}

}  // namespace frontend
