#pragma once

// The YUYV and NV12 rows in the wide steps of x86-64: AVX2 (convert/yuv_avx2.cpp) and AVX-512
// (convert/yuv_avx512.cpp), for machines that have them (convert/yuv.cpp picks). Each converts
// pairs of a YUYV row (in, 4 bytes a pair) or of two NV12 rows that share one row of chroma
// (luma0 into out0, luma1 into out1; the two may be the same row, the last of an odd height,
// then written twice) into out, 6 bytes a pair: all `pairs` in steps of 16 (AVX2) or 32
// (AVX-512), the last of which may overlap the one before. Each returns `pairs`, or 0 (nothing
// written) for a row shorter than one step, which the caller converts.

#include <cstddef>
#include <cstdint>

namespace korrin::convert {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORRIN_YUV_STEPS 1

std::size_t yuyvRowAvx2(const std::uint8_t* in, std::size_t pairs, std::uint8_t* out);
std::size_t nv12RowsAvx2(const std::uint8_t* luma0, const std::uint8_t* luma1,
                         const std::uint8_t* chroma, std::size_t pairs, std::uint8_t* out0,
                         std::uint8_t* out1);

std::size_t yuyvRowAvx512(const std::uint8_t* in, std::size_t pairs, std::uint8_t* out);
std::size_t nv12RowsAvx512(const std::uint8_t* luma0, const std::uint8_t* luma1,
                           const std::uint8_t* chroma, std::size_t pairs, std::uint8_t* out0,
                           std::uint8_t* out1);
#endif

} // namespace korrin::convert
