// DecompressAudio on an arbitrary stream. The first two bytes choose the maximum; the stream
// buffer holds exactly what a stream of that many samples can need (the bits of maximum + 1
// literals and the end marker, as the encoder's worst case), the samples buffer exactly maximum.
#include "korrin32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::size_t maximum = (std::size_t{data[0]} | std::size_t{data[1]} << 8) % 8192 + 1;
  data += 2;
  size -= 2;
  const std::size_t streamBytes = ((maximum + 1) * 10 + 10) / 8 + 1;
  // Behind the input come literals of 255 without an end marker.
  std::vector<uint8_t> coded(streamBytes, 0xFF);
  std::copy_n(data, std::min(size, coded.size()), coded.begin());
  std::vector<uint8_t> samples(maximum);
  const int32_t written =
      DecompressAudio(coded.data(), 0, samples.data(), static_cast<int32_t>(maximum));
  if (written < 0 || static_cast<std::size_t>(written) > maximum) {
    std::abort();
  }
  return 0;
}
