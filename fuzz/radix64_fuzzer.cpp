// The radix-64 decoder on arbitrary text with an exact-size destination, and the encoder's text
// decoded back to the bytes it came from.
#include "korrin32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Three bytes for each group of four characters, a partial group counting as whole: 5 characters
// give 8 / 4 * 3 = 6, none give 0.
std::size_t decodedCapacity(std::size_t characters) {
  return (characters + 3) / 4 * 3;
}

void decodeArbitrary(const uint8_t* data, std::size_t size) {
  const std::vector<char> text(data, data + size);
  std::vector<uint8_t> destination(decodedCapacity(size));
  const int32_t result =
      MIPTFromBase64(destination.data(), text.data(), static_cast<int32_t>(size));
  // The bound is the number of characters, which for very short text is tighter than the buffer:
  // one character has room for 3 bytes but may yield at most 1.
  if (result < 0 || static_cast<std::size_t>(result) > size) {
    std::abort();
  }
}

void roundTrip(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  // Padded length, so 4 bytes give 6 / 3 * 4 = 8 characters. The buffer has one more for the
  // closing NUL, which the returned count leaves out.
  const std::size_t characters = (size + 2) / 3 * 4;
  std::vector<char> text(characters + 1);
  const int32_t written = MIPTToBase64(text.data(), input.data(), static_cast<int32_t>(size),
                                       static_cast<int32_t>(characters));
  if (static_cast<std::size_t>(written) != characters || text[characters] != '\0') {
    std::abort();
  }
  std::vector<uint8_t> decoded(decodedCapacity(characters));
  const int32_t result = MIPTFromBase64(decoded.data(), text.data(), written);
  // The decoder's count includes the bytes that padding stands for: 4 input bytes become 8
  // characters and count as 6. Only the first 4 are compared.
  if (static_cast<std::size_t>(result) != decoded.size() ||
      !std::equal(input.begin(), input.end(), decoded.begin())) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  decodeArbitrary(data, size);
  roundTrip(data, size);
  return 0;
}
