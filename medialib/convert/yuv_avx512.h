#pragma once

// The YUYV and NV12 rows with AVX-512 (BW and VBMI), for x86-64 machines that have it
// (convert/yuv.cpp picks).

#include <cstddef>
#include <cstdint>

namespace korrin::convert {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORRIN_YUV_AVX512 1

/// Converts the `pairs` pairs of a YUYV row into out (6 bytes a pair) in steps of 32 pairs, the
/// last of which may overlap the one before. @return pairs, or 0 (nothing written) for a row of
/// fewer than 32 pairs, which the caller converts.
std::size_t yuyvRowAvx512(const std::uint8_t* in, std::size_t pairs, std::uint8_t* out);

/// Two NV12 rows that share one row of chroma, luma0 into out0 and luma1 into out1, like
/// yuyvRowAvx512. The two may be the same row (the last of an odd height), then written twice.
std::size_t nv12RowsAvx512(const std::uint8_t* luma0, const std::uint8_t* luma1,
                           const std::uint8_t* chroma, std::size_t pairs, std::uint8_t* out0,
                           std::uint8_t* out1);
#endif

} // namespace korrin::convert
