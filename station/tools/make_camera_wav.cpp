// Writes camera.wav, the station's shutter click: two short bursts of decaying noise (the
// shutter opening and closing), 16-bit mono PCM at 22050 Hz. Run at build time so the sound is
// our own and sits beside the program.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kSampleRate = 22050;
constexpr double kLengthSeconds = 0.16;

struct Burst {
  double start; ///< seconds
  double decay; ///< seconds to fall to 1/e
  double level; ///< peak, 0..1
};

constexpr Burst kBursts[] = {{0.0, 0.006, 0.9}, {0.075, 0.01, 0.7}};

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

std::vector<int16_t> Synthesise() {
  const auto count = static_cast<size_t>(kLengthSeconds * kSampleRate);
  std::vector<int16_t> samples(count);
  uint32_t noise = 0x2545F491u;
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    const double white = static_cast<double>(noise) / 4294967295.0 * 2.0 - 1.0;
    double value = 0.0;
    for (const Burst& burst : kBursts) {
      if (t >= burst.start) {
        value += burst.level * std::exp(-(t - burst.start) / burst.decay) * white;
      }
    }
    value = std::fmax(-1.0, std::fmin(1.0, value));
    samples[i] = static_cast<int16_t>(std::lround(value * 32767.0));
  }
  return samples;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_camera_wav OUTPUT\n");
    return 2;
  }
  const std::vector<int16_t> samples = Synthesise();
  const auto dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  std::vector<uint8_t> file;
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  PutLe(file, 36 + dataBytes, 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(file, 16, 4);
  PutLe(file, 1, 2); // PCM
  PutLe(file, 1, 2); // mono
  PutLe(file, kSampleRate, 4);
  PutLe(file, kSampleRate * 2, 4);
  PutLe(file, 2, 2);
  PutLe(file, 16, 2);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  PutLe(file, dataBytes, 4);
  for (const int16_t sample : samples) {
    PutLe(file, static_cast<uint16_t>(sample), 2);
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
