#include "audio/resampler.h"

#include "korrin32.h"

#include <cmath>

namespace korrin::audio {
namespace {

// (1 - f) x first + f x second, truncated towards zero.
std::uint8_t blend(std::uint8_t first, std::uint8_t second, double f) {
  return static_cast<std::uint8_t>((1.0 - f) * first + f * second);
}

} // namespace

std::int32_t downSample(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  const std::size_t n = source.size();
  const std::size_t m = destination.size();
  if (m < 1 || m >= n) {
    return KORRIN32_ERR_REFUSED;
  }
  const double ratio = static_cast<double>(n) / static_cast<double>(m);
  const double weight = ratio - std::trunc(ratio);
  double position = ratio;
  std::size_t written = 0;
  destination[written++] = source[0];
  // The positions r, 2r, ... reach one sample further than m - 2 interior samples, so the walk
  // stops when only the place of the last sample is left: the destination holds m samples.
  for (std::size_t i = 1; i + 1 < n && written + 1 < m; ++i) {
    const auto index = static_cast<double>(i);
    if (index <= position && position <= index + 1.0) {
      destination[written++] = blend(source[i - 1], source[i], weight);
      position += ratio;
    }
  }
  // A single destination sample has no place for the last one besides the first.
  if (written < m) {
    destination[written++] = source[n - 1];
  }
  return static_cast<std::int32_t>(written);
}

void upSample(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
  const std::size_t n = source.size();
  const std::size_t m = destination.size();
  if (n == 0 || m == 0) {
    return;
  }
  const double ratio = static_cast<double>(n) / static_cast<double>(m);
  double position = ratio / 2.0;
  double fraction = 0.0;
  for (std::size_t i = 0; i < m; ++i) {
    const auto k = static_cast<std::size_t>(position);
    fraction = position - static_cast<double>(k);
    // Near the end the position passes the last source sample; the sound holds that sample
    // instead of reading past the source.
    const std::uint8_t here = source[k < n ? k : n - 1];
    const std::uint8_t next = source[k + 1 < n ? k + 1 : n - 1];
    destination[i] = blend(here, next, fraction);
    position += ratio;
  }
  destination[m - 1] = source[n - 1];
  if (n < m && n >= 2) {
    destination[m - 2] = blend(source[n - 2], source[n - 1], fraction);
  }
}

} // namespace korrin::audio
