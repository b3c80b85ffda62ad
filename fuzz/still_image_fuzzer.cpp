// MIPTUnCompressImage on an arbitrary header and data, with the compressed buffer and the
// destination exactly as large as the header says.
#include "korrin32.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 6;
// Larger images are valid but would only make each run slow; the size arithmetic is the same.
constexpr std::int64_t kMostPixels = 1 << 16;

int16_t field(const std::array<uint8_t, kHeaderBytes>& header, std::size_t at) {
  return static_cast<int16_t>(header[at] | header[at + 1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::array<uint8_t, kHeaderBytes> header{};
  std::copy_n(data, std::min(size, kHeaderBytes), header.begin());
  const int type = static_cast<uint16_t>(field(header, 0));
  const int width = field(header, 2);
  const int height = field(header, 4);
  const bool known = type == 1 || type == 2;
  const bool hasData = known && width > 0 && height > 0;
  const std::int64_t pixels = hasData ? std::int64_t{width} * height : 0;
  if (pixels > kMostPixels) {
    return 0;
  }
  const std::int64_t imageBytes = known ? 3 * pixels : 0;
  const std::int64_t dataBytes = type == 1 ? (imageBytes + 1) / 2 : (pixels + 1) / 2;
  std::vector<uint8_t> compressed(kHeaderBytes + static_cast<std::size_t>(hasData ? dataBytes : 0));
  std::copy_n(data, std::min(size, compressed.size()), compressed.begin());
  std::copy(header.begin(), header.end(), compressed.begin());
  std::vector<uint8_t> destination(static_cast<std::size_t>(imageBytes));
  int32_t gotWidth = 0;
  int32_t gotHeight = 0;
  const int32_t result =
      MIPTUnCompressImage(compressed.data(), &gotWidth, &gotHeight, destination.data());
  if (gotWidth != width || gotHeight != height || result != (known ? imageBytes : 1)) {
    std::abort();
  }
  // Every component decodes with its low four bits clear; grey pixels are three equal bytes.
  for (std::size_t i = 0; i < destination.size(); ++i) {
    if ((destination[i] & 0x0F) != 0 || (type == 2 && destination[i] != destination[i - i % 3])) {
      std::abort();
    }
  }
  return 0;
}
