// DecompressVideo on an arbitrary frame: the flags word and the stream come from the input, the
// reference too (its contents are the caller's), and every buffer has exactly the size korrin32.h
// documents, so a read or write past any of them is caught.
#include "korrin32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kFlagsBytes = 4;
constexpr std::size_t kOutputBytes = 57600;

struct Sizes {
  std::size_t compressed;
  std::size_t reference;
};

Sizes sizesFor(uint8_t flagsLow) {
  switch ((flagsLow >> 2) & 3u) {
  case 2:
    return {kFlagsBytes + 27002, 21600};
  case 3:
    return {kFlagsBytes, 0};
  default:
    return {kFlagsBytes + 14400, 5400};
  }
}

uint32_t littleEndianWord(const uint8_t* bytes) {
  uint32_t word = 0;
  for (std::size_t i = kFlagsBytes; i-- > 0;) {
    word = word << 8 | bytes[i];
  }
  return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < kFlagsBytes) {
    return 0;
  }
  const Sizes sizes = sizesFor(data[0]);
  // Bytes behind the input are all ones: a run of 255 literals with no end marker, so the decoder
  // goes on to the very end of the buffer unless the input ends the stream itself.
  std::vector<uint8_t> compressed(sizes.compressed, 0xFF);
  std::copy_n(data, std::min(size, compressed.size()), compressed.begin());
  std::vector<uint8_t> reference(sizes.reference);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    reference[i] = data[i % size];
  }
  std::vector<uint8_t> output(kOutputBytes);
  int32_t flags = 0;
  const int32_t result =
      DecompressVideo(compressed.data(), output.data(), reference.data(), &flags);
  const bool noFrame = ((data[0] >> 2) & 3u) == 3;
  if (result != (noFrame ? 0 : static_cast<int32_t>(kOutputBytes)) ||
      static_cast<uint32_t>(flags) != littleEndianWord(data)) {
    std::abort();
  }
  return 0;
}
