#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

// Helpers the C exports of the converters and image utilities share: they turn the int32_t
// counts and raw pointers of the interface into the spans the C++ functions take, so that a
// negative count or an absent pointer describes an empty buffer rather than a huge one.
namespace korrin::convert {

/// The byte count a C argument describes: 0 for a negative count.
constexpr std::size_t byteCount(std::int32_t count) {
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

/// True when a byte count can be reported as an int32_t result.
constexpr bool fitsResult(std::size_t bytes) {
  return bytes <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

/// The product of positive dimensions, or 0 when one is not positive or the product would not fit
/// in an int32_t result (such sizes are outside what the exports handle).
constexpr std::size_t checkedSize(std::int32_t a, std::int32_t b, std::int32_t c = 1) {
  if (a <= 0 || b <= 0 || c <= 0) {
    return 0;
  }
  const auto product = static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b) *
                       static_cast<unsigned long long>(c);
  return fitsResult(product) ? static_cast<std::size_t>(product) : 0;
}

/// factor x count as an int32_t result, or 0 when it does not fit (such counts are outside what
/// the exports handle, and they then convert nothing).
constexpr std::int32_t scaledCount(std::int64_t factor, std::int32_t count,
                                   std::int64_t divisor = 1) {
  const std::int64_t result = factor * count / divisor;
  const bool fits = result >= std::numeric_limits<std::int32_t>::min() &&
                    result <= std::numeric_limits<std::int32_t>::max();
  return fits ? static_cast<std::int32_t>(result) : 0;
}

inline std::span<const std::uint8_t> inBuffer(const void* data, std::size_t bytes) {
  if (data == nullptr) {
    return {};
  }
  return {static_cast<const std::uint8_t*>(data), bytes};
}

inline std::span<std::uint8_t> outBuffer(void* data, std::size_t bytes) {
  if (data == nullptr) {
    return {};
  }
  return {static_cast<std::uint8_t*>(data), bytes};
}

} // namespace korrin::convert
