/*
 * Plays the shipped clips through SDL audio with a driver chosen by environment variable, so no
 * real sound device is needed. Each test sets the driver, then makes and opens a player, and
 * judges it by its return values and by counting lines in the fixture's captured log. The last
 * test leaves the player out and checks the clip files themselves.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FrontendFixture.h"
#include "engine/Audio.h"
#include "frontend/SoundPlayer.h"

namespace {

using frontendtest::FrontendTest;

const std::string kSounds = std::string(DOM_SOURCE_DIR) + "/assets/sounds";
// Names without extension, as the player expects them; the file test adds ".wav" itself.
const char* kClips[] = {"dominoesfalling", "fail", "complete"};

// Binary mode keeps the bytes exact for the comparison. A file that cannot be opened reads as an
// empty string.
[[maybe_unused]] std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SoundTest : public FrontendTest {
protected:
    // SDL reads the driver when the audio subsystem starts.
    void useDriver(const char* driver) { ::setenv("SDL_AUDIODRIVER", driver, 1); }
    // The variable belongs to the whole process, so without this a test that names a driver that
    // does not exist would leave later tests silent.
    void TearDown() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Counts lines, not occurrences: a line that holds the fragment twice adds one.
    int linesContaining(const std::string& fragment) const {
        int n = 0;
        for (const auto& line : log->texts()) n += line.find(fragment) != std::string::npos;
        return n;
    }
};

TEST_F(SoundTest, TheGamesClipsPlayAsOverlappingOneShots) {
    useDriver("dummy");
    frontend::SoundPlayer player(kSounds);
    ASSERT_TRUE(player.open());
    for (const char* clip : kClips) EXPECT_TRUE(player.play(clip)) << clip;
    // The same clip again while it still plays: mixed over it, not cut off.
    EXPECT_TRUE(player.play("dominoesfalling"));
    EXPECT_TRUE(player.play("dominoesfalling"));

    // Through the world, as the game's AudiSource plays them.
    world.addObserver(&player);
    auto& source = world.createObject("Audio").addComponent<engine::AudioSource>();
    source.playOneShot("complete");
    // The player is local and is destroyed before the fixture's world, so it must be taken off the
    // observers first.
    world.removeObserver(&player);
    // playOneShot gives this test no result to check, so a failed load would show only in the log.
    EXPECT_EQ(linesContaining("cannot load"), 0);
}

TEST_F(SoundTest, AMissingOrPathLikeClipIsOneLogLineAndNoSound) {
    useDriver("dummy");
    frontend::SoundPlayer player(kSounds);
    ASSERT_TRUE(player.open());
    EXPECT_FALSE(player.play("nosuchclip"));
    // The second request fails like the first but must add no line: the count below stays at 1.
    EXPECT_FALSE(player.play("nosuchclip"));
    // This path leads back to the real "fail" clip, so the refusal comes from the form of the name
    // and not from a missing file.
    EXPECT_FALSE(player.play("../sounds/fail"));
    EXPECT_EQ(linesContaining("cannot load sound 'nosuchclip'"), 1);
    EXPECT_EQ(linesContaining("cannot load sound '../sounds/fail'"), 1);
}

TEST_F(SoundTest, WithoutASoundDeviceTheGameRunsSilentAndSaysSoOnce) {
    useDriver("no-such-audio-driver");
    frontend::SoundPlayer player(kSounds);
    EXPECT_FALSE(player.open());
    EXPECT_FALSE(player.play("fail"));
    world.addObserver(&player);
    world.createObject("Audio").addComponent<engine::AudioSource>().playOneShot("fail");
    world.removeObserver(&player);
    // Two sounds were asked for after the failed open, one directly and one through the world, and
    // neither may repeat the message.
    EXPECT_EQ(linesContaining("no sound device"), 1);
    EXPECT_EQ(linesContaining("runs silent"), 1);
}

// The committed clips are the tool's output: short, 16-bit mono, and made
// again byte for byte.
// (The tool is built only in the normal build; elsewhere the clips' format
// is still checked.)
TEST_F(SoundTest, SoundgenReproducesTheCommittedClips) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("soundgen-" + std::to_string(::getpid()));
#ifdef DOM_SOUNDGEN
    std::filesystem::create_directories(dir);
    const std::string command = std::string(DOM_SOUNDGEN) + " " + dir.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#endif
    for (const char* clip : kClips) {
        const std::string name = std::string(clip) + ".wav";
        const std::string committed = readBytes(std::filesystem::path(kSounds) / name);
#ifdef DOM_SOUNDGEN
        EXPECT_EQ(readBytes(dir / name), committed) << name;
#endif

        SDL_AudioSpec wav;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        // SDL reads from the string's own memory without copying it, so the string must outlive
        // the load. The 1 passed to the loader makes it close the stream, even on failure.
        SDL_RWops* rw = SDL_RWFromConstMem(committed.data(), static_cast<int>(committed.size()));
        ASSERT_NE(SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length), nullptr) << name << ": " << SDL_GetError();
        EXPECT_EQ(wav.format, AUDIO_S16LSB) << name;
        EXPECT_EQ(wav.channels, 1) << name;
        // The length is in bytes and a 16-bit mono sample takes two: 44100 bytes at 44100 Hz are
        // 22050 samples, or 0.5 s.
        const double seconds = static_cast<double>(length) / 2.0 / wav.freq;
        EXPECT_GT(seconds, 0.05) << name;
        EXPECT_LT(seconds, 1.5) << name;
        SDL_FreeWAV(buffer);
    }
    // Removing a directory that was never made is no error, so this also holds in builds without
    // the tool.
    std::filesystem::remove_all(dir);
}

}  // namespace
