#pragma once

// GCC's generic vectors of 16 bytes for the converters' wide steps: byte shuffles become pshufb
// (SSSE3, AVX2) or tbl (Arm). Only where KORRIN_BYTE_VECTORS is defined (convert/vector_clones.h).
//
// A 32-byte vector never passes through a call by value, not even to an always-inlined helper:
// code built for AVX2 passes it in a register and code built without AVX in memory, so wherever
// a call is really made (any -O0 build, a compiler that inlines less) the two sides disagree and
// the converter reads garbage or crashes. The helpers below take and give 32-byte vectors by
// reference, and a vector changes type with __builtin_bit_cast, an operator rather than a call
// (std::bit_cast is a function). GCC's -Wpsabi names any signature that would break this.
#include "convert/vector_clones.h"

#ifdef KORRIN_BYTE_VECTORS
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korrin::convert {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words8 = std::uint16_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Words16 = std::uint16_t __attribute__((vector_size(32)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Shorts8 = std::int16_t __attribute__((vector_size(16)));
using Shorts16 = std::int16_t __attribute__((vector_size(32)));

/// The byte, unsigned and signed 16-bit vectors of kBytes bytes, and the byte vector of half
/// that, for code written once for both sizes.
template <std::size_t kBytes> struct VectorTypes;
template <> struct VectorTypes<16> {
  using Bytes = Bytes16;
  using Words = Words8;
  using Shorts = Shorts8;
  using HalfBytes = Bytes8;
};
template <> struct VectorTypes<32> {
  using Bytes = Bytes32;
  using Words = Words16;
  using Shorts = Shorts16;
  using HalfBytes = Bytes16;
};

/// A vector of any size from unaligned memory, and back.
template <class Vector>
[[gnu::always_inline]] inline void loadVector(Vector& v, const std::uint8_t* in) {
  std::memcpy(&v, in, sizeof v);
}

template <class Vector>
[[gnu::always_inline]] inline void storeVector(std::uint8_t* out, const Vector& v) {
  std::memcpy(out, &v, sizeof v);
}

[[gnu::always_inline]] inline Bytes16 load16(const std::uint8_t* in) {
  Bytes16 v;
  std::memcpy(&v, in, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void store16(std::uint8_t* out, Bytes16 v) {
  std::memcpy(out, &v, sizeof v);
}

/// Stores the first 8 bytes of v.
[[gnu::always_inline]] inline void store8(std::uint8_t* out, Bytes16 v) {
  std::memcpy(out, &v, 8);
}

[[gnu::always_inline]] inline Bytes16 splat(std::uint8_t value) {
  return Bytes16{} + value;
}

/// The 32-byte vector of two 16-byte halves, low first (from memory, one load and one insert).
[[gnu::always_inline]] inline void join(Bytes32& joined, Bytes16 low, Bytes16 high) {
  joined = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

/// Shuffle indices that write each byte three times: output lane `lane` (its 16 bytes from
/// 16 x lane on) read from the 16 source bytes from byte `window` on, as the `half`-th 16 bytes of
/// a vector.
constexpr std::array<std::uint8_t, 16> triplicateIndices(std::size_t lane, std::size_t window,
                                                         std::size_t half) {
  std::array<std::uint8_t, 16> indices{};
  for (std::size_t t = 0; t < 16; ++t) {
    indices[t] = static_cast<std::uint8_t>(16 * half + (16 * lane + t) / 3 - window);
  }
  return indices;
}

constexpr Bytes16 vectorOf(const std::array<std::uint8_t, 16>& bytes) {
  return __builtin_bit_cast(Bytes16, bytes);
}

/// 16 bytes each written three times, as the 48 bytes of 16 grey pixels.
struct Triplicated {
  Bytes16 first;
  Bytes16 second;
  Bytes16 third;
};

[[gnu::always_inline]] inline Triplicated triplicated(Bytes16 v) {
  constexpr auto first = vectorOf(triplicateIndices(0, 0, 0));
  constexpr auto second = vectorOf(triplicateIndices(1, 0, 0));
  constexpr auto third = vectorOf(triplicateIndices(2, 0, 0));
  return {__builtin_shuffle(v, first), __builtin_shuffle(v, second), __builtin_shuffle(v, third)};
}

/// kBytes source bytes, each written three times, as three vectors of kBytes: 3 x kBytes output
/// bytes. Each 16-byte output lane reads its six pixels from a 16-byte window of the source,
/// loaded into the lane itself, so no shuffle crosses a lane (with AVX2, the window loads are
/// broadcasts and inserts, done by the load unit).
template <std::size_t kBytes> struct TriplicateStep {
  using Bytes = typename VectorTypes<kBytes>::Bytes;
  static constexpr std::size_t kHalves = kBytes / 16;

  /// First source byte of the window of output lane n: the lane's pixels 16n / 3 to
  /// (16n + 15) / 3 all lie within the 16 bytes from there.
  static constexpr std::size_t window(std::size_t n) { return 16 * (n / 3); }

  static constexpr std::array<Bytes, 3> masks() {
    std::array<Bytes, 3> all{};
    for (std::size_t v = 0; v < 3; ++v) {
      std::array<std::uint8_t, kBytes> bytes{};
      for (std::size_t h = 0; h < kHalves; ++h) {
        const std::size_t n = kHalves * v + h;
        const auto lane = triplicateIndices(n, window(n), h);
        for (std::size_t t = 0; t < 16; ++t) {
          bytes[16 * h + t] = lane[t];
        }
      }
      all[v] = __builtin_bit_cast(Bytes, bytes);
    }
    return all;
  }

  [[gnu::always_inline]] static void loadWindows(Bytes& windows, const std::uint8_t* in,
                                                 std::size_t v) {
    if constexpr (kHalves == 1) {
      windows = load16(in + window(v));
    } else {
      join(windows, load16(in + window(2 * v)), load16(in + window(2 * v + 1)));
    }
  }

  /// Writes the 3 x kBytes bytes of the kBytes source bytes at in, each passed through
  /// `level` (which changes a Bytes in place, byte by byte) after the shuffle.
  template <class Level>
  [[gnu::always_inline]] static void convert(const std::uint8_t* in, std::uint8_t* out,
                                             Level level) {
    static constexpr std::array<Bytes, 3> kMasks = masks();
    for (std::size_t v = 0; v < 3; ++v) {
      Bytes windows;
      loadWindows(windows, in, v);
      Bytes bytes = __builtin_shuffle(windows, kMasks[v]);
      level(bytes);
      storeVector(out + kBytes * v, bytes);
    }
  }
};

} // namespace korrin::convert
#endif
