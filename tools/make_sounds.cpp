// Writes the game's three sounds as 16-bit PCM mono wave files at 44.1 kHz: the move sound
// shh.wav, the fanfare truba.wav and the record jingle finish.wav.
// Usage: make_sounds FOLDER

#include "tools/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int Rate = 44100;
constexpr double Pi = std::numbers::pi;

using Samples = std::vector<double>;

Samples Silence(double seconds)
{
    return Samples(std::size_t(seconds * Rate), 0.0);
}

// Adds what into into, starting at the given time.
void Mix(Samples &into, const Samples &what, double at)
{
    const std::size_t start = std::size_t(at * Rate);
    if (into.size() < start + what.size())
        into.resize(start + what.size(), 0.0);
    for (std::size_t i = 0; i < what.size(); ++i)
        into[start + i] += what[i];
}

// A tile sliding on wood: a band of noise whose colour darkens as the tile slows, with a soft
// knock as it arrives.
Samples Slide()
{
    constexpr double Length = 0.15;
    Samples out = Silence(Length);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double low = 0, lower = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / Rate;
        const double cutoff = 3200 - 1800 * t / Length;
        low += (1 - std::exp(-2 * Pi * cutoff / Rate)) * (noise(random) - low);
        lower += (1 - std::exp(-2 * Pi * 350.0 / Rate)) * (low - lower);
        const double envelope =
            std::min(1.0, t / 0.012) * std::pow(1 - t / Length, 1.2) * (0.7 + 0.3 * t / Length);
        out[i] = (low - lower) * envelope;
    }
    Samples knock = Silence(0.03);
    for (std::size_t i = 0; i < knock.size(); ++i) {
        const double t = double(i) / Rate;
        knock[i] = 0.25 * std::sin(2 * Pi * 140 * t) * std::exp(-t / 0.006);
    }
    Mix(out, knock, Length - 0.03);
    out.resize(std::size_t(Length * Rate));
    return out;
}

// A brass note: harmonics that grow brighter as the note swells, with a little vibrato once it
// has sounded for a moment.
Samples Brass(double frequency, double seconds)
{
    Samples out = Silence(seconds);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / Rate;
        const double envelope = std::min(1.0, t / 0.02) * std::min(1.0, (seconds - t) / 0.04);
        const double vibrato = 1 + 0.004 * std::sin(2 * Pi * 5.5 * t) * std::min(1.0, t / 0.25);
        phase += 2 * Pi * frequency * vibrato / Rate;
        const double brightness = 0.45 + 0.4 * envelope;
        double sample = 0, weight = 1;
        for (int n = 1; n <= 14 && n * frequency < Rate / 2.0; ++n) {
            sample += weight / n * std::sin(n * phase);
            weight *= brightness;
        }
        out[i] = sample * envelope;
    }
    return out;
}

// Ta-ta-ta-taa: three quick calls on G, then a rise to a held C major chord.
Samples Fanfare()
{
    constexpr double G4 = 392.00, C5 = 523.25, E5 = 659.26, G5 = 783.99;
    Samples out;
    Mix(out, Brass(G4, 0.10), 0.00);
    Mix(out, Brass(G4, 0.10), 0.12);
    Mix(out, Brass(G4, 0.10), 0.24);
    Mix(out, Brass(C5, 0.22), 0.36);
    Mix(out, Brass(E5, 0.12), 0.60);
    Mix(out, Brass(G5, 0.75), 0.74);
    Mix(out, Brass(E5, 0.75), 0.74);
    Mix(out, Brass(C5, 0.75), 0.74);
    return out;
}

// A struck bell: inharmonic partials that ring away.
Samples Bell(double frequency, double seconds)
{
    struct Partial {
        double Ratio, Level, Decay;
    };
    const Partial partials[] = {{1, 1, 0.45}, {2.76, 0.4, 0.18}, {5.4, 0.2, 0.08}, {2, 0.3, 0.3}};
    Samples out = Silence(seconds);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / Rate;
        double sample = 0;
        for (const Partial &p : partials)
            sample += p.Level * std::sin(2 * Pi * frequency * p.Ratio * t) * std::exp(-t / p.Decay);
        out[i] = sample * std::min(1.0, t / 0.002) * std::min(1.0, (seconds - t) / 0.05);
    }
    return out;
}

// A bright run of bells up two octaves that rings out on the top note.
Samples Jingle()
{
    constexpr double C6 = 1046.50, E6 = 1318.51, G6 = 1567.98, C7 = 2093.00, E7 = 2637.02;
    const double run[] = {C6, E6, G6, C7, G6, C7};
    Samples out;
    for (int n = 0; n < 6; ++n)
        Mix(out, Bell(run[n], 0.5), 0.11 * n);
    Mix(out, Bell(E7, 0.8), 0.66);
    Mix(out, Bell(C7, 0.8), 0.66);
    return out;
}

bool WriteWave(const std::filesystem::path &file, Samples samples, double peak)
{
    double highest = 0;
    for (double s : samples)
        highest = std::max(highest, std::abs(s));
    QByteArray pcm;
    for (double s : samples) {
        const auto sample = std::int16_t(std::lround(s / highest * peak * 32767));
        pcm.append(char(sample & 0xff)).append(char(sample >> 8 & 0xff));
    }
    const QByteArray wave = WaveFile(pcm, WaveFormat(Rate));
    std::ofstream out(file, std::ios::binary);
    out.write(wave.constData(), wave.size());
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_sounds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const bool written = WriteWave(folder / "shh.wav", Slide(), 0.35) &&
                         WriteWave(folder / "truba.wav", Fanfare(), 0.7) &&
                         WriteWave(folder / "finish.wav", Jingle(), 0.7);
    if (!written) {
        std::fprintf(stderr, "make_sounds: cannot write the sounds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
