#pragma once

// GCC's generic vectors of 16 bytes for the converters' wide steps: byte shuffles become pshufb
// (SSSE3, AVX2) or tbl (Arm). Only where KORRIN_BYTE_VECTORS is defined (convert/vector_clones.h).
#include "convert/vector_clones.h"

#ifdef KORRIN_BYTE_VECTORS
#include <cstddef>
#include <cstdint>
#include <cstring>

// The 32-byte vectors live only inside always-inlined code compiled for AVX2; GCC's note that
// their calling convention differs without AVX concerns no call that is ever made.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace korrin::convert {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words8 = std::uint16_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Words16 = std::uint16_t __attribute__((vector_size(32)));

/// The byte and the 16-bit vector of kBytes bytes, for code written once for both sizes.
template <std::size_t kBytes> struct VectorTypes;
template <> struct VectorTypes<16> {
  using Bytes = Bytes16;
  using Words = Words8;
};
template <> struct VectorTypes<32> {
  using Bytes = Bytes32;
  using Words = Words16;
};

/// A vector of any size from unaligned memory, and back.
template <class Vector> [[gnu::always_inline]] inline Vector loadVector(const std::uint8_t* in) {
  Vector v;
  std::memcpy(&v, in, sizeof v);
  return v;
}

template <class Vector>
[[gnu::always_inline]] inline void storeVector(std::uint8_t* out, Vector v) {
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

/// 16 bytes each written three times, as the 48 bytes of 16 grey pixels.
struct Triplicated {
  Bytes16 first;
  Bytes16 second;
  Bytes16 third;
};

[[gnu::always_inline]] inline Triplicated triplicated(Bytes16 v) {
  constexpr Bytes16 first = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5};
  constexpr Bytes16 second = {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
  constexpr Bytes16 third = {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};
  return {__builtin_shuffle(v, first), __builtin_shuffle(v, second), __builtin_shuffle(v, third)};
}

} // namespace korrin::convert
#endif
