// Makes the webcam window's shutter sound: two short clicks of a camera
// shutter (filtered noise bursts with a low thump), 16-bit mono PCM.
//
//   cmake --build <build> --target make_shutter_sound
//   <build>/tools/make_shutter_sound <repository>/resources/sounds/Camera.wav
//
// The output is committed; run this again only to change the sound.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 22050;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, std::uint16_t(v & 0xFFFF));
    Put16(out, std::uint16_t(v >> 16));
}

// One click starting at t0 seconds: a burst of noise, brightened by a
// one-pole high-pass, with a short low thump under it.
void AddClick(std::vector<double>& samples, double t0, double loudness, double thumpHz, std::uint32_t& seed)
{
    const int start = int(t0 * kRate);
    const int length = int(0.06 * kRate);
    double previous = 0.0, filtered = 0.0;
    for (int i = 0; i < length && start + i < int(samples.size()); ++i) {
        seed = seed * 1664525u + 1013904223u; // fixed sequence: the file is the same on every run
        const double noise = double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
        filtered = 0.86 * (filtered + noise - previous);
        previous = noise;
        const double t = double(i) / kRate;
        const double envelope = std::exp(-t * 95.0);
        const double thump = std::sin(2.0 * M_PI * thumpHz * t) * std::exp(-t * 60.0);
        samples[std::size_t(start + i)] += loudness * (0.75 * filtered * envelope + 0.45 * thump);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    std::vector<double> samples(std::size_t(0.22 * kRate), 0.0);
    std::uint32_t seed = 20261217u;
    AddClick(samples, 0.000, 0.9, 180.0, seed); // the shutter opens
    AddClick(samples, 0.075, 0.7, 140.0, seed); // and closes

    std::vector<std::uint8_t> pcm;
    for (double s : samples) {
        const double clipped = std::fmax(-1.0, std::fmin(1.0, s));
        Put16(pcm, std::uint16_t(std::int16_t(std::lround(clipped * 30000.0))));
    }
    std::vector<std::uint8_t> wav;
    for (char c : {'R', 'I', 'F', 'F'})
        wav.push_back(std::uint8_t(c));
    Put32(wav, std::uint32_t(36 + pcm.size()));
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        wav.push_back(std::uint8_t(c));
    Put32(wav, 16);
    Put16(wav, 1); // PCM
    Put16(wav, 1); // mono
    Put32(wav, kRate);
    Put32(wav, kRate * 2);
    Put16(wav, 2);
    Put16(wav, 16);
    for (char c : {'d', 'a', 't', 'a'})
        wav.push_back(std::uint8_t(c));
    Put32(wav, std::uint32_t(pcm.size()));
    wav.insert(wav.end(), pcm.begin(), pcm.end());

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
