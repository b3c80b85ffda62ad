#include "convert/byte_expand.h"

#include "convert/byte_vectors.h"

// A table lookup per pixel is a load per pixel, which costs several times a memcpy of the
// output. GCC's generic vectors turn a 16- or 64-entry lookup into byte shuffles (pshufb with
// SSSE3 and AVX2, tbl on Arm): 16 pixels per step. Each loop's tail, and every pixel where the
// compiler has no generic vectors, goes through the plain per-byte code below it.

namespace korrin::convert {
namespace {

#ifdef KORRIN_BYTE_VECTORS
/// Stores each of the 16 bytes three times: 48 bytes.
[[gnu::always_inline]] inline void storeTriplicated(Bytes16 v, std::uint8_t* out) {
  const Triplicated t = triplicated(v);
  store16(out, t.first);
  store16(out + 16, t.second);
  store16(out + 32, t.third);
}
#endif

void storeThree(std::uint8_t value, std::uint8_t* out) {
  out[0] = value;
  out[1] = value;
  out[2] = value;
}

KORRIN_VECTOR_CLONES
void triplicateBytes(const std::uint8_t* __restrict in, std::size_t count,
                     std::uint8_t* __restrict out) {
  std::size_t i = 0;
#ifdef KORRIN_BYTE_VECTORS
  for (; i + 16 <= count; i += 16) {
    storeTriplicated(load16(in + i), out + 3 * i);
  }
#endif
  for (; i < count; ++i) {
    storeThree(in[i], out + 3 * i);
  }
}

KORRIN_VECTOR_CLONES
void lookupLow6(const std::uint8_t* __restrict in, std::size_t count,
                const std::uint8_t* __restrict table, std::uint8_t* __restrict out) {
  std::size_t i = 0;
#ifdef KORRIN_BYTE_VECTORS
  // The 64 entries as four vectors: two 32-entry shuffles, chosen between by bit 5.
  const Bytes16 t0 = load16(table);
  const Bytes16 t1 = load16(table + 16);
  const Bytes16 t2 = load16(table + 32);
  const Bytes16 t3 = load16(table + 48);
  for (; i + 16 <= count; i += 16) {
    const Bytes16 index = load16(in + i) & splat(31);
    const Bytes16 low = __builtin_shuffle(t0, t1, index);
    const Bytes16 high = __builtin_shuffle(t2, t3, index);
    storeTriplicated((load16(in + i) & splat(32)) != 0 ? high : low, out + 3 * i);
  }
#endif
  for (; i < count; ++i) {
    storeThree(table[in[i] & 63], out + 3 * i);
  }
}

// 4 x (63 - v) is the complement of 4 x v in a byte's top six bits, so a level is a shift and an
// and-not, with no table: a 16-bit shift moves each byte's top two bits into its neighbour's
// bottom two, which the mask clears.
template <std::size_t kVectorBytes>
[[gnu::always_inline]] inline void invertedLevels6Bytes(const std::uint8_t* __restrict in,
                                                        std::size_t count,
                                                        std::uint8_t* __restrict out) {
  std::size_t i = 0;
#ifdef KORRIN_BYTE_VECTORS
  if constexpr (kVectorBytes > 0) {
    using Bytes = typename VectorTypes<kVectorBytes>::Bytes;
    using Words = typename VectorTypes<kVectorBytes>::Words;
    const auto level = [](Bytes& bytes) [[gnu::always_inline]] {
      bytes = ~__builtin_bit_cast(Bytes, __builtin_bit_cast(Words, bytes) << 2) & 0xFC;
    };
    for (; i + kVectorBytes <= count; i += kVectorBytes) {
      TriplicateStep<kVectorBytes>::convert(in + i, out + 3 * i, level);
    }
  }
#endif
  for (; i < count; ++i) {
    storeThree(invertedLevel6(in[i]), out + 3 * i);
  }
}

KORRIN_WIDE_KERNEL(invertedLevels6,
                   (const std::uint8_t* __restrict in, std::size_t count,
                    std::uint8_t* __restrict out),
                   (in, count, out), invertedLevels6Bytes)

KORRIN_VECTOR_CLONES
void lookupNibbles(const std::uint8_t* __restrict in, std::size_t count,
                   const std::uint8_t* __restrict table, std::uint8_t* __restrict out) {
  std::size_t i = 0;
#ifdef KORRIN_BYTE_VECTORS
  const Bytes16 entries = load16(table);
  constexpr Bytes16 firstHalf = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
  constexpr Bytes16 secondHalf = {8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31};
  for (; i + 16 <= count; i += 16) {
    const Bytes16 bytes = load16(in + i);
    const Bytes16 left = __builtin_shuffle(entries, Bytes16(bytes >> 4));
    const Bytes16 right = __builtin_shuffle(entries, Bytes16(bytes & splat(15)));
    // Left and right pixels alternate in the output.
    storeTriplicated(__builtin_shuffle(left, right, firstHalf), out + 6 * i);
    storeTriplicated(__builtin_shuffle(left, right, secondHalf), out + 6 * i + 48);
  }
#endif
  for (; i < count; ++i) {
    storeThree(table[in[i] >> 4], out + 6 * i);
    storeThree(table[in[i] & 15], out + 6 * i + 3);
  }
}

} // namespace

void triplicate(std::span<const std::uint8_t> source, std::uint8_t* out) {
  triplicateBytes(source.data(), source.size(), out);
}

void lookupLow6Triplicate(std::span<const std::uint8_t> source,
                          const std::array<std::uint8_t, 64>& table, std::uint8_t* out) {
  lookupLow6(source.data(), source.size(), table.data(), out);
}

void invertedLevels6Triplicate(std::span<const std::uint8_t> source, std::uint8_t* out) {
  invertedLevels6(source.data(), source.size(), out);
}

void lookupNibblesTriplicate(std::span<const std::uint8_t> source,
                             const std::array<std::uint8_t, 16>& table, std::uint8_t* out) {
  lookupNibbles(source.data(), source.size(), table.data(), out);
}

} // namespace korrin::convert
