#include "audio/differential_code.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>

#include "codec/residual_coder.h"

namespace korrin::audio {
namespace {

constexpr std::array<int, 15> kSteps{-64, -32, -16, -8, -4, -2, -1, 0, 1, 2, 4, 8, 16, 32, 64};
constexpr int kFirstCode = 121;

// Lowest difference e (in units of 4) that picks each step: the nearest step, ties going up.
constexpr std::array<int, 15> kStepFrom{
    std::numeric_limits<int>::min(), -47, -23, -11, -5, -2, -1, 0, 1, 2, 3, 6, 12, 24, 48};

std::size_t stepIndex(int difference) {
  const auto* above = std::upper_bound(kStepFrom.begin(), kStepFrom.end(), difference);
  return static_cast<std::size_t>(above - kStepFrom.begin()) - 1;
}

// Each inner sample becomes (left / 2 + itself + right / 2) / 2 of the values before smoothing.
void smoothSamples(std::span<std::uint8_t> samples) {
  if (samples.size() < 3) {
    return;
  }
  int left = samples[0];
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    const int here = samples[i];
    samples[i] = static_cast<std::uint8_t>((left / 2 + here + samples[i + 1] / 2) / 2);
    left = here;
  }
}

} // namespace

std::size_t compressDifferential(std::span<std::uint8_t> samples, bool smooth,
                                 std::span<std::uint8_t> coded) {
  if (smooth) {
    smoothSamples(samples);
  }
  int level = 0;
  for (std::uint8_t& sample : samples) {
    const std::size_t k = stepIndex((sample >> 2) - level);
    sample = static_cast<std::uint8_t>(kFirstCode + static_cast<int>(k));
    level += kSteps[k];
  }
  return codec::encodeResiduals(samples, coded);
}

std::size_t decompressDifferential(std::span<const std::uint8_t> coded,
                                   std::span<std::uint8_t> samples) {
  // One place more than the maximum tells a stream that fits from one that is too long.
  const std::size_t places = samples.size() + 1;
  const std::unique_ptr<std::uint8_t[]> codes(new (std::nothrow) std::uint8_t[places]);
  if (!codes) {
    return 0;
  }
  const std::size_t count = codec::decodeResiduals(coded, std::span(codes.get(), places));
  if (count > samples.size()) {
    return 0;
  }
  int sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int code = std::clamp(static_cast<int>(codes[i]), kFirstCode, kFirstCode + 14);
    sum += 4 * kSteps[static_cast<std::size_t>(code - kFirstCode)];
    samples[i] = static_cast<std::uint8_t>(std::clamp(sum, 0, 255));
  }
  return count;
}

} // namespace korrin::audio
