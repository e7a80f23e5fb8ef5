// soundgen <folder>: synthesizes the game's sound clips as 16-bit mono WAV
// files into <folder>:
//   dominoesfalling.wav  a short wooden clack (one domino tipping over)
//   fail.wav             two falling tones
//   complete.wav         a rising major arpeggio
// The output is fully deterministic (fixed noise seed, no clock), so running
// the tool again reproduces the committed files byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

using Samples = std::vector<double>;

// A small linear congruential generator: the same noise on every machine.
class Noise {
public:
    double next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }

private:
    uint32_t m_state = 0x2545F491u;
};

Samples silence(double seconds) {
    return Samples(static_cast<size_t>(seconds * kSampleRate), 0.0);
}

// Adds a decaying sine starting at `start` seconds.
void addTone(Samples& out, double start, double seconds, double hz, double amplitude,
             double decayPerSecond, double attackSeconds = 0.004) {
    size_t first = static_cast<size_t>(start * kSampleRate);
    size_t count = static_cast<size_t>(seconds * kSampleRate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        double attack = t < attackSeconds ? t / attackSeconds : 1.0;
        double release = std::min(1.0, (seconds - t) / 0.01);  // no click at the end
        double envelope = amplitude * attack * release * std::exp(-decayPerSecond * t);
        out[first + i] += envelope * std::sin(kTwoPi * hz * t);
    }
}

Samples dominoesFalling() {
    Samples out = silence(0.12);
    Noise noise;
    // The click of wood on wood: a very short noise burst ...
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        out[i] += 0.5 * noise.next() * std::exp(-t * 90.0);
    }
    // ... ringing at the hollow body's few resonances.
    addTone(out, 0.0, 0.12, 820.0, 0.45, 45.0, 0.001);
    addTone(out, 0.0, 0.12, 1370.0, 0.25, 60.0, 0.001);
    addTone(out, 0.0, 0.12, 2450.0, 0.12, 80.0, 0.001);
    return out;
}

Samples fail() {
    Samples out = silence(0.9);
    // Two falling notes, each gliding down a little.
    const double notes[2][2] = {{0.0, 392.0}, {0.35, 311.1}};
    for (const auto& note : notes) {
        size_t first = static_cast<size_t>(note[0] * kSampleRate);
        double length = note[0] == 0.0 ? 0.33 : 0.55;
        size_t count = static_cast<size_t>(length * kSampleRate);
        double phase = 0;
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            double t = static_cast<double>(i) / kSampleRate;
            double hz = note[1] * (1.0 - 0.08 * t / length);
            phase += kTwoPi * hz / kSampleRate;
            double attack = std::min(1.0, t / 0.01);
            double release = std::min(1.0, (length - t) / 0.05);
            double env = 0.45 * attack * release;
            // A touch of the octave and fifth makes it less of a pure beep.
            out[first + i] += env * (std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase));
        }
    }
    return out;
}

Samples complete() {
    Samples out = silence(1.0);
    // C5 E5 G5 C6, each ringing on under the next.
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) {
        double start = 0.11 * i;
        double length = 1.0 - start;
        addTone(out, start, length, notes[i], 0.30, 3.5);
        addTone(out, start, length, notes[i] * 2.0, 0.08, 6.0);
    }
    return out;
}

void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// RIFF/WAVE, PCM, 16-bit, mono. Peaks are normalised to 0.9 of full scale.
std::string encodeWav(const Samples& samples) {
    double peak = 1e-9;
    for (double s : samples) peak = std::max(peak, std::fabs(s));
    double gain = 0.9 / peak;

    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out;
    out += "RIFF";
    putLE(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);                 // fmt chunk size
    putLE(out, 1, 2);                  // PCM
    putLE(out, 1, 2);                  // mono
    putLE(out, kSampleRate, 4);
    putLE(out, kSampleRate * 2, 4);    // byte rate
    putLE(out, 2, 2);                  // block align
    putLE(out, 16, 2);                 // bits per sample
    out += "data";
    putLE(out, dataBytes, 4);
    for (double s : samples) {
        long v = std::lround(std::clamp(s * gain, -1.0, 1.0) * 32767.0);
        putLE(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFFu, 2);
    }
    return out;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Clip {
        const char* name;
        Samples (*make)();
    };
    const Clip clips[] = {{"dominoesfalling", dominoesFalling}, {"fail", fail}, {"complete", complete}};
    for (const Clip& clip : clips) {
        std::string path = folder + "/" + clip.name + ".wav";
        std::string bytes = encodeWav(clip.make());
        if (!writeFile(path, bytes)) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("soundgen: wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    }
    return 0;
}
