#include "convert/grey.h"

#include <algorithm>

#include "engine/engine.h"

namespace korrin::convert {
namespace {

/// Writes each source byte as three equal bytes.
void triplicate(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) {
    out[3 * i] = in[i];
    out[3 * i + 1] = in[i];
    out[3 * i + 2] = in[i];
  }
}

} // namespace

std::size_t quick4ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination) {
  const std::size_t outputSize = 6 * source.size();
  if (destination.size() < outputSize) {
    return 0;
  }
  const auto& grey4 = engine::greyTables().grey4;
  std::uint8_t* out = destination.data();
  for (const std::uint8_t byte : source) {
    const std::uint8_t left = grey4[15 - (byte >> 4)];
    const std::uint8_t right = grey4[15 - (byte & 15)];
    out[0] = left;
    out[1] = left;
    out[2] = left;
    out[3] = right;
    out[4] = right;
    out[5] = right;
    out += 6;
  }
  return outputSize;
}

std::size_t quick6ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination) {
  const std::size_t outputSize = 3 * source.size();
  if (destination.size() < outputSize) {
    return 0;
  }
  const auto& grey6 = engine::greyTables().grey6;
  std::uint8_t* out = destination.data();
  for (const std::uint8_t byte : source) {
    const std::uint8_t level = grey6[63 - (byte & 63)];
    out[0] = level;
    out[1] = level;
    out[2] = level;
    out += 3;
  }
  return outputSize;
}

std::size_t grey8ToBgr24(std::span<const std::uint8_t> source,
                         std::span<std::uint8_t> destination) {
  const std::size_t outputSize = 3 * source.size();
  if (destination.size() < outputSize) {
    return 0;
  }
  triplicate(source.data(), source.size(), destination.data());
  return outputSize;
}

std::size_t indeoRawToBgr24(std::span<const std::uint8_t> source,
                            std::span<std::uint8_t> destination) {
  constexpr std::size_t outRow = 3 * kIndeoWidth;
  if (destination.size() < outRow * kIndeoHeight) {
    return 0;
  }
  const std::size_t wholeRows = std::min(source.size() / kIndeoWidth, kIndeoHeight);
  const std::uint8_t* const end = source.data() + source.size();
  for (std::size_t r = 0; r < wholeRows; ++r) {
    triplicate(end - kIndeoWidth * (r + 1), kIndeoWidth, destination.data() + r * outRow);
  }
  std::fill(destination.begin() + static_cast<std::ptrdiff_t>(wholeRows * outRow),
            destination.begin() + static_cast<std::ptrdiff_t>(kIndeoHeight * outRow), 0);
  return outRow * kIndeoHeight;
}

} // namespace korrin::convert
