// The run-length decoder on arbitrary records with an exact-size destination, and the round trip
// of the encoder and decoder on arbitrary bytes.
#include "korrin32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void decodeArbitrary(const uint8_t* data, std::size_t size) {
  if (size < 2) {
    return;
  }
  // Little-endian, reduced to 0 to 4095: the bytes 05 10 give 4101 % 4096 = 5. A capacity of 0 is
  // a valid case, and so are empty records when the input is just these two bytes.
  const std::size_t capacity = (std::size_t{data[0]} | std::size_t{data[1]} << 8) % 4096;
  std::vector<uint8_t> encoded(data + 2, data + size);
  std::vector<uint8_t> destination(capacity);
  const int32_t decoded =
      MIPTRunLengthDecodeBuffer(static_cast<int32_t>(encoded.size()), encoded.data(),
                                static_cast<int32_t>(capacity), destination.data());
  if (decoded < 0 || static_cast<std::size_t>(decoded) > capacity) {
    std::abort();
  }
}

void roundTrip(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  // No larger than the input, so the encoder has to give up on data that would grow instead of
  // writing past the end.
  std::vector<uint8_t> encoded(size);
  // Starts at a value that both outcomes below reject, so an encoder that never sets the length is
  // caught.
  int32_t encodedLength = -1;
  const auto count = static_cast<int32_t>(size);
  const int32_t result =
      MIPTRunLengthEncodeBuffer(count, input.data(), &encodedLength, encoded.data());
  // Zero means there is no encoded form to decode, and the length must then be 0 too. An empty
  // input can pass only through here.
  if (result == 0) {
    if (encodedLength != 0) {
      std::abort();
    }
    return;
  }
  if (result != count || encodedLength < 0 || encodedLength > count) {
    std::abort();
  }
  std::vector<uint8_t> decoded(size);
  if (MIPTRunLengthDecodeBuffer(encodedLength, encoded.data(), count, decoded.data()) != count ||
      decoded != input) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  decodeArbitrary(data, size);
  roundTrip(data, size);
  return 0;
}
