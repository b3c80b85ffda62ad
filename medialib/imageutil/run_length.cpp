#include "imageutil/run_length.h"

#include <algorithm>
#include <cstring>

namespace korrin::imageutil {
namespace {

constexpr std::uint8_t kLiteralFlag = 0x80;

/// Number of equal bytes from `position` on, at most kRunLimit.
std::size_t repeatRun(std::span<const std::uint8_t> input, std::size_t position) {
  const std::size_t limit = std::min(input.size(), position + kRunLimit);
  std::size_t end = position + 1;
  while (end < limit && input[end] == input[position]) {
    ++end;
  }
  return end - position;
}

/// A literal scan from a position: the bytes that go into the record, and how many bytes the
/// scan passed over (one more when it stopped on a byte rather than at the end of the input).
struct LiteralScan {
  std::size_t length;
  std::size_t scanned;
};

LiteralScan literalRun(std::span<const std::uint8_t> input, std::size_t position) {
  std::size_t length = 0;
  for (;;) {
    const std::size_t at = position + length;
    if (at >= input.size()) {
      return {length, length};
    }
    // The scan's limit, and a byte equal to its successor: either begins the next record.
    if (length + 1 == kRunLimit || (at + 1 < input.size() && input[at] == input[at + 1])) {
      return {length, length + 1};
    }
    ++length;
  }
}

} // namespace

std::optional<std::size_t> runLengthEncode(std::span<const std::uint8_t> input,
                                           std::span<std::uint8_t> output) {
  const std::size_t count = input.size();
  if (output.size() < count) {
    return std::nullopt;
  }
  std::size_t encoded = 0;
  std::size_t position = 0;
  while (position < count) {
    const std::size_t run = repeatRun(input, position);
    if (encoded + 2 > count) {
      return std::nullopt;
    }
    if (run >= 2) {
      output[encoded] = static_cast<std::uint8_t>(run);
      output[encoded + 1] = input[position];
      encoded += 2;
      position += run;
    }
    const LiteralScan literal = literalRun(input, position);
    if (encoded + literal.scanned + 1 > count) {
      return std::nullopt;
    }
    if (literal.length > 0) {
      output[encoded] = static_cast<std::uint8_t>(kLiteralFlag + literal.length);
      std::memcpy(output.data() + encoded + 1, input.data() + position, literal.length);
      encoded += literal.length + 1;
      position += literal.length;
    }
  }
  return encoded;
}

RunLengthDecoded runLengthDecode(std::span<const std::uint8_t> encoded,
                                 std::span<std::uint8_t> output) {
  std::size_t consumed = 0;
  std::size_t decoded = 0;
  while (consumed < encoded.size()) {
    const std::uint8_t control = encoded[consumed];
    const bool literal = (control & kLiteralFlag) != 0;
    const std::size_t n = control & 0x7Fu;
    const std::size_t recordBytes = literal ? n + 1 : 2;
    if (consumed + recordBytes > encoded.size()) {
      break;
    }
    if (decoded + n > output.size()) {
      return {false, 0};
    }
    if (literal) {
      // An empty record may come with no room at all, where the destination can be null.
      std::copy_n(encoded.begin() + static_cast<std::ptrdiff_t>(consumed + 1), n,
                  output.begin() + static_cast<std::ptrdiff_t>(decoded));
    } else {
      std::fill_n(output.begin() + static_cast<std::ptrdiff_t>(decoded), n, encoded[consumed + 1]);
    }
    decoded += n;
    consumed += recordBytes;
  }
  return {true, decoded};
}

} // namespace korrin::imageutil
