// Frames per second of the video codec on 160 x 120 colour frames: intra frames, and inter frames
// that alternate between two pictures so that every inter frame carries a real change. Size mode
// 0 codes at 80 x 60, size mode 2 at 160 x 120.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr std::size_t kImageBytes = kWidth * kHeight * 3;

// A smooth background with some noise, and a bright block whose place depends on `shift`.
Bytes scene(int shift) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(shift));
  Bytes image(kImageBytes);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const bool inBlock = (column - shift) / 24 == 2 && row / 24 == 2;
      for (int c = 0; c < 3; ++c) {
        const int value = inBlock ? 230 - 40 * c : 40 + row / 2 + column / 3 + 20 * c;
        image[static_cast<std::size_t>((row * kWidth + column) * 3 + c)] =
            static_cast<std::uint8_t>(value + static_cast<int>(random() % 6));
      }
    }
  }
  return image;
}

struct Encoder {
  Bytes reference = Bytes(21600);
  Bytes work = Bytes(kImageBytes);
  Bytes output = Bytes(27006);

  Bytes compress(const Bytes& image, bool intra, int sizeMode) {
    const int32_t length = CompressVideo(image.data(), reference.data(), work.data(), output.data(),
                                         MakeCompressFlags(intra, 1, sizeMode, 0));
    return {output.begin(), output.begin() + length};
  }
};

void setFramesPerSecond(benchmark::State& state) {
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CompressVideo(benchmark::State& state) {
  const bool intra = state.range(0) != 0;
  const int sizeMode = static_cast<int>(state.range(1));
  const Bytes pictures[] = {scene(0), scene(40)};
  Encoder encoder;
  encoder.compress(pictures[0], true, sizeMode);
  std::size_t frame = 0;
  for (auto _ : state) {
    const Bytes& picture = pictures[++frame % 2];
    benchmark::DoNotOptimize(CompressVideo(picture.data(), encoder.reference.data(),
                                           encoder.work.data(), encoder.output.data(),
                                           MakeCompressFlags(intra, 1, sizeMode, 0)));
  }
  setFramesPerSecond(state);
}

void BM_DecompressVideo(benchmark::State& state) {
  const bool intra = state.range(0) != 0;
  const int sizeMode = static_cast<int>(state.range(1));
  Encoder encoder;
  const Bytes first = encoder.compress(scene(0), true, sizeMode);
  const Bytes frames[] = {encoder.compress(scene(40), intra, sizeMode),
                          encoder.compress(scene(0), intra, sizeMode)};
  Bytes reference(21600);
  Bytes compressed(4 + kImageBytes);
  Bytes image(kImageBytes);
  int32_t flags = 0;
  std::memcpy(compressed.data(), first.data(), first.size());
  DecompressVideo(compressed.data(), image.data(), reference.data(), &flags);
  std::size_t frame = 0;
  for (auto _ : state) {
    // The decoder builds its 80 x 60 image over the frame, so each call gets a fresh copy.
    const Bytes& next = frames[frame++ % 2];
    std::memcpy(compressed.data(), next.data(), next.size());
    benchmark::DoNotOptimize(
        DecompressVideo(compressed.data(), image.data(), reference.data(), &flags));
  }
  setFramesPerSecond(state);
}

BENCHMARK(BM_CompressVideo)
    ->ArgNames({"intra", "sizemode"})
    ->ArgsProduct({{1, 0}, {0, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressVideo)
    ->ArgNames({"intra", "sizemode"})
    ->ArgsProduct({{1, 0}, {0, 2}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
