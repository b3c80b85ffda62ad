#include "convert/yuv.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "convert/byte_vectors.h"
#include "convert/yuv_steps.h"

// A row at a time, in pairs of pixels that share their chroma (NV12: two rows at a time, which
// share a row of chroma). The 16-byte step computes every colour in 16-bit lanes exactly as the
// plain loop does: the sums are taken modulo 2^16 with an offset of 288 x 64 that keeps each true
// sum (-17672 to 34220) within 0..65535, so one logical shift gives the floor plus 288. The
// first conversion picks the row code once: AVX-512 (convert/yuv_avx512.cpp, 64 pixels a step),
// AVX2 (convert/yuv_avx2.cpp, 32 pixels a step), the 16-byte step (SSSE3; on Arm NEON) or the
// plain loop.

namespace korrin::convert {
namespace {

/// Writes the pair of pixels with luma y0 and y1 and chroma u, v at out (6 bytes).
[[gnu::always_inline]] inline void storePair(int y0, int y1, int u, int v, std::uint8_t* out) {
  const int blue = bt601Blue(u);
  const int green = bt601Green(u, v);
  const int red = bt601Red(v);
  const int l0 = bt601Luma(y0);
  const int l1 = bt601Luma(y1);
  out[0] = bt601Clamp((l0 + blue) >> 6);
  out[1] = bt601Clamp((l0 + green) >> 6);
  out[2] = bt601Clamp((l0 + red) >> 6);
  out[3] = bt601Clamp((l1 + blue) >> 6);
  out[4] = bt601Clamp((l1 + green) >> 6);
  out[5] = bt601Clamp((l1 + red) >> 6);
}

#if defined(KORRIN_BYTE_VECTORS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KORRIN_YUV_WIDE 1

/// The offset of every sum in the wide step, a multiple of 64 so that the shift still rounds down.
constexpr int kSumOffset = 288 * 64;
static_assert(bt601Luma(0) + bt601Blue(0) + kSumOffset >= 0);
static_assert(bt601Luma(255) + bt601Blue(255) + kSumOffset <= 65535);
static_assert(bt601Luma(0) + bt601Green(255, 255) + kSumOffset >= 0);
static_assert(bt601Luma(255) + bt601Green(0, 0) + kSumOffset <= 65535);
static_assert(bt601Luma(0) + bt601Red(0) + kSumOffset >= 0);
static_assert(bt601Luma(255) + bt601Red(255) + kSumOffset <= 65535);

/// The pixels of one vector of 16-bit lanes: luma y (one pixel a lane) and chroma c (lane 2p
/// holds U of pair p, lane 2p + 1 its V), both as bytes widened to 16 bits. Writes them at out,
/// 3 x kBytes / 2 bytes, and 4 bytes after them that the caller writes again later.
template <std::size_t kBytes> struct Bt601Step {
  using Bytes = typename VectorTypes<kBytes>::Bytes;
  using Words = typename VectorTypes<kBytes>::Words;
  using Shorts = typename VectorTypes<kBytes>::Shorts;
  static constexpr std::size_t kLanes = kBytes / 2;
  static constexpr std::size_t kHalves = kBytes / 16;

  /// The lanes of a constant vector, lane i being lane(i); an array, as no vector of 32 bytes
  /// is returned from a function.
  template <class Vector, class Lane> static constexpr auto lanesOf(Lane lane) {
    using Element = std::remove_cvref_t<decltype(Vector{}[0])>;
    std::array<Element, sizeof(Vector) / sizeof(Element)> all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
      all[i] = static_cast<Element>(lane(i));
    }
    return all;
  }

  /// max(min(v, 255), 0) for the shifted sums less their offset.
  [[gnu::always_inline]] static void clampToByte(Words& sum) {
    Shorts v = __builtin_bit_cast(Shorts, sum >> 6) - static_cast<std::int16_t>(kSumOffset >> 6);
    const Shorts zero{};
    const Shorts top = zero + 255;
    // Written so that GCC makes both of them a min or a max, not a compare and blend.
    v = v > zero ? v : zero;
    v = v > top ? top : v;
    sum = __builtin_bit_cast(Words, v);
  }

  [[gnu::always_inline]] static void convert(const Words& y, const Words& c, std::uint8_t* out) {
    static constexpr Words kLuma =
        __builtin_bit_cast(Words, lanesOf<Words>([](std::size_t) { return 149; }));
    // Blue from U in the even lanes, red from V in the odd ones; green from both, summed over
    // the pair.
    static constexpr Words kBlueRed = __builtin_bit_cast(
        Words, lanesOf<Words>([](std::size_t i) { return i % 2 == 0 ? 129 : 102; }));
    static constexpr Words kGreen = __builtin_bit_cast(
        Words, lanesOf<Words>([](std::size_t i) { return i % 2 == 0 ? 65536 - 25 : 65536 - 52; }));
    static constexpr Words kEven = __builtin_bit_cast(
        Words, lanesOf<Words>([](std::size_t i) { return i & ~std::size_t{1}; }));
    static constexpr Words kOdd =
        __builtin_bit_cast(Words, lanesOf<Words>([](std::size_t i) { return i | 1; }));
    static constexpr Words kSwap =
        __builtin_bit_cast(Words, lanesOf<Words>([](std::size_t i) { return i ^ 1; }));
    // BGRX words of 4 pixels from the blue-green and the red words, per 16-byte lane.
    static constexpr Words kLow =
        __builtin_bit_cast(Words, lanesOf<Words>([](std::size_t i) {
                             return 8 * (i / 8) + (i % 8) / 2 + (i % 2 == 0 ? 0 : kLanes);
                           }));
    static constexpr Words kHigh =
        __builtin_bit_cast(Words, lanesOf<Words>([](std::size_t i) {
                             return 8 * (i / 8) + 4 + (i % 8) / 2 + (i % 2 == 0 ? 0 : kLanes);
                           }));
    // The 12 bytes of 4 BGRX pixels, first in each 16-byte lane.
    static constexpr Bytes kPack =
        __builtin_bit_cast(Bytes, lanesOf<Bytes>([](std::size_t i) {
                             const std::size_t t = i % 16;
                             return 16 * (i / 16) + (t < 12 ? 4 * (t / 3) + t % 3 : 0);
                           }));

    const Words luma = ((y * kLuma) >> 1) + static_cast<std::uint16_t>(bt601Luma(0) + kSumOffset);
    const Words signedChroma = c - 128;
    const Words blueRed = signedChroma * kBlueRed;
    const Words greenParts = signedChroma * kGreen;
    Words blue = luma + __builtin_shuffle(blueRed, kEven);
    Words green = luma + greenParts + __builtin_shuffle(greenParts, kSwap);
    Words red = luma + __builtin_shuffle(blueRed, kOdd);
    clampToByte(blue);
    clampToByte(green);
    clampToByte(red);
    const Words blueGreen = blue | (green << 8);
    const Bytes low = __builtin_shuffle(
        __builtin_bit_cast(Bytes, __builtin_shuffle(blueGreen, red, kLow)), kPack);
    const Bytes high = __builtin_shuffle(
        __builtin_bit_cast(Bytes, __builtin_shuffle(blueGreen, red, kHigh)), kPack);
    // Each 16-byte store carries 12 bytes; the next one overwrites the other 4.
    for (std::size_t h = 0; h < kHalves; ++h) {
      std::uint8_t* at = out + 24 * h;
      std::memcpy(at, reinterpret_cast<const std::uint8_t*>(&low) + 16 * h, 16);
      std::memcpy(at + 12, reinterpret_cast<const std::uint8_t*>(&high) + 16 * h, 16);
    }
  }
};

/// Widens the kBytes / 2 bytes at in to 16-bit lanes.
template <std::size_t kBytes>
[[gnu::always_inline]] inline void widen(typename VectorTypes<kBytes>::Words& words,
                                         const std::uint8_t* in) {
  typename VectorTypes<kBytes>::HalfBytes bytes;
  std::memcpy(&bytes, in, sizeof bytes);
  words = __builtin_convertvector(bytes, typename VectorTypes<kBytes>::Words);
}
#endif

/// The pairs of a YUYV row: luma and chroma of a wide step's pixels, or one pair written out.
struct YuyvRow {
  const std::uint8_t* in;

#ifdef KORRIN_YUV_WIDE
  template <std::size_t kBytes>
  [[gnu::always_inline]] void load(std::size_t p, typename VectorTypes<kBytes>::Words& y,
                                   typename VectorTypes<kBytes>::Words& c) const {
    typename VectorTypes<kBytes>::Words words;
    loadVector(words, in + 4 * p);
    y = words & 0xFF;
    c = words >> 8;
  }
#endif
  [[gnu::always_inline]] void store(std::size_t p, std::uint8_t* out) const {
    storePair(in[4 * p], in[4 * p + 2], in[4 * p + 1], in[4 * p + 3], out);
  }
};

/// The pairs of an NV12 row: luma from `luma`, U V pairs from `chroma`.
struct Nv12Row {
  const std::uint8_t* luma;
  const std::uint8_t* chroma;

#ifdef KORRIN_YUV_WIDE
  template <std::size_t kBytes>
  [[gnu::always_inline]] void load(std::size_t p, typename VectorTypes<kBytes>::Words& y,
                                   typename VectorTypes<kBytes>::Words& c) const {
    widen<kBytes>(y, luma + 2 * p);
    widen<kBytes>(c, chroma + 2 * p);
  }
#endif
  [[gnu::always_inline]] void store(std::size_t p, std::uint8_t* out) const {
    storePair(luma[2 * p], luma[2 * p + 1], chroma[2 * p], chroma[2 * p + 1], out);
  }
};

/// Pairs `first` to `pairs` of a row (YuyvRow, Nv12Row): the wide step of kVectorBytes (0: none)
/// where it fits, then pair by pair.
template <std::size_t kVectorBytes, class Row>
[[gnu::always_inline]] inline void convertPairs(const Row& row, std::size_t first,
                                                std::size_t pairs, std::uint8_t* __restrict out) {
  std::size_t p = first;
#ifdef KORRIN_YUV_WIDE
  if constexpr (kVectorBytes > 0) {
    using Step = Bt601Step<kVectorBytes>;
    using Words = typename VectorTypes<kVectorBytes>::Words;
    constexpr std::size_t kPairs = Step::kLanes / 2;
    // A step writes 4 bytes past its pixels, which a later pair must write again.
    for (; p + kPairs < pairs; p += kPairs) {
      Words y;
      Words c;
      row.template load<kVectorBytes>(p, y, c);
      Step::convert(y, c, out + 6 * p);
    }
  }
#endif
  for (; p < pairs; ++p) {
    row.store(p, out + 6 * p);
  }
}

/// The row code of one kind: a YUYV row, and two NV12 rows that share a row of chroma (the same
/// row twice for the last of an odd height).
struct RowCode {
  void (*yuyv)(const std::uint8_t* in, std::size_t pairs, std::uint8_t* out);
  void (*nv12)(const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
               std::size_t pairs, std::uint8_t* out0, std::uint8_t* out1);
};

template <std::size_t kVectorBytes>
[[gnu::always_inline]] inline void
nv12RowPairs(const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
             std::size_t first, std::size_t pairs, std::uint8_t* out0, std::uint8_t* out1) {
  convertPairs<kVectorBytes>(Nv12Row{luma0, chroma}, first, pairs, out0);
  if (out1 != out0) {
    convertPairs<kVectorBytes>(Nv12Row{luma1, chroma}, first, pairs, out1);
  }
}

constexpr RowCode kPlainRows{
    [](const std::uint8_t* in, std::size_t pairs, std::uint8_t* out) {
      convertPairs<0>(YuyvRow{in}, 0, pairs, out);
    },
    [](const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
       std::size_t pairs, std::uint8_t* out0,
       std::uint8_t* out1) { nv12RowPairs<0>(luma0, luma1, chroma, 0, pairs, out0, out1); }};

#ifdef KORRIN_YUV_WIDE
// On x86-64 the 16-byte step needs SSSE3's byte shuffle; on Arm it is NEON, always there.
#ifdef __x86_64__
#define KORRIN_WIDE16_TARGET __attribute__((target("ssse3")))
#else
#define KORRIN_WIDE16_TARGET
#endif
KORRIN_WIDE16_TARGET void yuyvRowWide16(const std::uint8_t* in, std::size_t pairs,
                                        std::uint8_t* out) {
  convertPairs<16>(YuyvRow{in}, 0, pairs, out);
}
KORRIN_WIDE16_TARGET void nv12RowsWide16(const std::uint8_t* luma0, const std::uint8_t* luma1,
                                         const std::uint8_t* chroma, std::size_t pairs,
                                         std::uint8_t* out0, std::uint8_t* out1) {
  nv12RowPairs<16>(luma0, luma1, chroma, 0, pairs, out0, out1);
}
#undef KORRIN_WIDE16_TARGET
constexpr RowCode kWide16Rows{yuyvRowWide16, nv12RowsWide16};
#endif

#ifdef KORRIN_YUV_STEPS
/// Pairs `first` to `pairs` of a YUYV row or two NV12 rows: in AVX2 steps when they hold one,
/// else pair by pair.
void yuyvRestAvx2(const std::uint8_t* in, std::size_t first, std::size_t pairs, std::uint8_t* out) {
  const std::size_t done = first + yuyvRowAvx2(in + 4 * first, pairs - first, out + 6 * first);
  convertPairs<0>(YuyvRow{in}, done, pairs, out);
}
void nv12RestAvx2(const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
                  std::size_t first, std::size_t pairs, std::uint8_t* out0, std::uint8_t* out1) {
  const std::size_t done =
      first + nv12RowsAvx2(luma0 + 2 * first, luma1 + 2 * first, chroma + 2 * first, pairs - first,
                           out0 + 6 * first, out1 + 6 * first);
  nv12RowPairs<0>(luma0, luma1, chroma, done, pairs, out0, out1);
}

constexpr RowCode kAvx2Rows{
    [](const std::uint8_t* in, std::size_t pairs, std::uint8_t* out) {
      yuyvRestAvx2(in, 0, pairs, out);
    },
    [](const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
       std::size_t pairs, std::uint8_t* out0,
       std::uint8_t* out1) { nv12RestAvx2(luma0, luma1, chroma, 0, pairs, out0, out1); }};

// A machine with AVX-512 has AVX2, whose steps take a row shorter than one 64-pixel step.
constexpr RowCode kAvx512Rows{
    [](const std::uint8_t* in, std::size_t pairs, std::uint8_t* out) {
      yuyvRestAvx2(in, yuyvRowAvx512(in, pairs, out), pairs, out);
    },
    [](const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
       std::size_t pairs, std::uint8_t* out0, std::uint8_t* out1) {
      nv12RestAvx2(luma0, luma1, chroma, nv12RowsAvx512(luma0, luma1, chroma, pairs, out0, out1),
                   pairs, out0, out1);
    }};
#endif

/// The row code of `code`, which the machine must run.
const RowCode& rowCode(YuvCode code) {
  switch (code) {
#ifdef KORRIN_YUV_STEPS
  case YuvCode::Avx512:
    return kAvx512Rows;
  case YuvCode::Avx2:
    return kAvx2Rows;
#endif
#ifdef KORRIN_YUV_WIDE
  case YuvCode::Wide16:
    return kWide16Rows;
#endif
  case YuvCode::Best: {
    static const RowCode& best = yuvCodeRuns(YuvCode::Avx512)   ? rowCode(YuvCode::Avx512)
                                 : yuvCodeRuns(YuvCode::Avx2)   ? rowCode(YuvCode::Avx2)
                                 : yuvCodeRuns(YuvCode::Wide16) ? rowCode(YuvCode::Wide16)
                                                                : kPlainRows;
    return best;
  }
  default:
    return kPlainRows;
  }
}

/// The lone last pixel of a row of an odd width.
void storeOne(int y, int u, int v, std::uint8_t* out) {
  const Bt601 p = bt601(y, u, v);
  out[0] = p.blue;
  out[1] = p.green;
  out[2] = p.red;
}

bool fits(std::span<const std::uint8_t> source, std::size_t sourceBytes,
          std::span<std::uint8_t> destination, std::size_t width, std::size_t height) {
  return width > 0 && height > 0 && source.size() >= sourceBytes &&
         destination.size() >= 3 * width * height;
}

} // namespace

bool yuvCodeRuns(YuvCode code) {
  switch (code) {
  case YuvCode::Best:
  case YuvCode::Plain:
    return true;
  case YuvCode::Wide16:
#if defined(KORRIN_YUV_WIDE) && defined(__x86_64__)
    return __builtin_cpu_supports("ssse3");
#elif defined(KORRIN_YUV_WIDE)
    return true;
#else
    return false;
#endif
  case YuvCode::Avx2:
#ifdef KORRIN_YUV_STEPS
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
  case YuvCode::Avx512:
#ifdef KORRIN_YUV_STEPS
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
  }
  return false;
}

std::size_t yuyvToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination, YuvCode code) {
  if (!fits(source, yuyvFrameSize(width, height), destination, width, height)) {
    return 0;
  }
  const auto yuyvRow = rowCode(code).yuyv;
  const std::size_t inRow = 4 * ((width + 1) / 2);
  const std::size_t outRow = 3 * width;
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* in = source.data() + r * inRow;
    std::uint8_t* out = destination.data() + (height - 1 - r) * outRow;
    yuyvRow(in, width / 2, out);
    if (width % 2 != 0) {
      const std::uint8_t* last = in + inRow - 4;
      storeOne(last[0], last[1], last[3], out + outRow - 3);
    }
  }
  return 3 * width * height;
}

std::size_t nv12ToBgr24(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                        std::span<std::uint8_t> destination, YuvCode code) {
  if (!fits(source, nv12FrameSize(width, height), destination, width, height)) {
    return 0;
  }
  const auto nv12Rows = rowCode(code).nv12;
  const std::size_t chromaRow = 2 * ((width + 1) / 2);
  const std::size_t outRow = 3 * width;
  const std::uint8_t* const chromaPlane = source.data() + width * height;
  for (std::size_t r = 0; r < height; r += 2) {
    const std::uint8_t* chroma = chromaPlane + (r / 2) * chromaRow;
    const std::uint8_t* luma0 = source.data() + r * width;
    std::uint8_t* out0 = destination.data() + (height - 1 - r) * outRow;
    const bool lastAlone = r + 1 == height;
    const std::uint8_t* luma1 = lastAlone ? luma0 : luma0 + width;
    std::uint8_t* out1 = lastAlone ? out0 : out0 - outRow;
    nv12Rows(luma0, luma1, chroma, width / 2, out0, out1);
    if (width % 2 != 0) {
      for (const auto& [luma, out] : {std::pair{luma0, out0}, std::pair{luma1, out1}}) {
        storeOne(luma[width - 1], chroma[chromaRow - 2], chroma[chromaRow - 1], out + outRow - 3);
      }
    }
  }
  return 3 * width * height;
}

} // namespace korrin::convert
