/*
 * Packs 24-bit images into four bits per colour component (type 1) or per pixel (type 2) behind a
 * 6-byte header, and expands them again. Both directions derive the image and data sizes from the
 * header, check the spans against them and then run loops that rely on those sizes. Type 2 looks
 * its grey levels up in a table shared by all calls. Expansion is the same nibble loop for both
 * types and differs just in how often a nibble is repeated.
 */
#include "codec/still_image_codec.h"

#include <array>
#include <cmath>
#include <limits>

namespace korrin::codec {
namespace {

constexpr std::uint8_t kHighNibble = 0xF0;
constexpr std::size_t kGreyLevels = 16;

// 1 / (15 x sqrt 3) in single precision, so that 15, 15, 15 gives the grey level 15.
constexpr float kGreyWeight = 0.038490016f;

// The rounded root mean square of three 4-bit components, indexed c0 x 256 + c1 x 16 + c2.
using GreyTable = std::array<std::uint8_t, kGreyLevels * kGreyLevels * kGreyLevels>;

// Fills all 4096 entries by splitting the index back into its three nibbles.
GreyTable buildGreyTable() {
  GreyTable table{};
  for (std::size_t index = 0; index < table.size(); ++index) {
    const std::size_t c0 = index >> 8;
    const std::size_t c1 = (index >> 4) & 15u;
    const std::size_t c2 = index & 15u;
    const auto sum = static_cast<double>(c0 * c0 + c1 * c1 + c2 * c2);
    // The weight times 15 is 1 / sqrt 3, which turns the root of the sum into a root mean square;
    // adding 0.5 before floor rounds it. For 15, 0, 0 this is 8.66 + 0.5, giving 9; for 15, 15, 15
    // it is 15.5, giving 15, so the result always fits a nibble.
    const double grey = std::sqrt(sum) * static_cast<double>(kGreyWeight) * 15.0 + 0.5;
    table[index] = static_cast<std::uint8_t>(std::floor(grey));
  }
  return table;
}

const GreyTable& greyTable() {
  // Built on the first call; C++ guarantees that concurrent first calls still initialise it once.
  static const GreyTable table = buildGreyTable();
  return table;
}

// The pixel must hold at least three bytes. Low nibbles are dropped before the lookup, so 0x1F
// counts as 1.
std::uint8_t greyLevel(const GreyTable& table, std::span<const std::uint8_t> pixel) {
  const auto nibble = [&](std::size_t component) { return std::size_t{pixel[component]} >> 4; };
  return table[(nibble(0) << 8) | (nibble(1) << 4) | nibble(2)];
}

// Both arguments must be below 16, otherwise `second` would spill into the high nibble.
std::uint8_t packNibbles(std::uint8_t first, std::uint8_t second) {
  return static_cast<std::uint8_t>((first << 4) | second);
}

// Type 1: two components per byte, both cut to their top four bits.
void compressComponents(std::span<const std::uint8_t> image, std::span<std::uint8_t> data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::size_t first = 2 * i;
    // An odd image size leaves the last byte without a partner: with 27 components the 14th byte
    // takes component 26 and a low nibble of 0.
    const std::uint8_t second = first + 1 < image.size() ? image[first + 1] : 0;
    data[i] = static_cast<std::uint8_t>((image[first] & kHighNibble) | (second >> 4));
  }
}

// Type 2: two pixels per byte, each its 4-bit grey level.
void compressGrey(std::span<const std::uint8_t> image, std::span<std::uint8_t> data) {
  const GreyTable& table = greyTable();
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::size_t first = 6 * i;
    // An odd pixel count pads with level 0. For 9 pixels the fifth byte starts at offset 24, and
    // 24 + 6 exceeds 27, so there is no second pixel to read.
    const std::uint8_t second =
        first + 6 <= image.size() ? greyLevel(table, image.subspan(first + 3, 3)) : 0;
    data[i] = packNibbles(greyLevel(table, image.subspan(first, 3)), second);
  }
}

// Expands each data byte to `perNibble` bytes of its high nibble, then of its low nibble moved up.
void expandNibbles(std::span<const std::uint8_t> data, std::size_t perNibble,
                   std::span<std::uint8_t> image) {
  std::size_t out = 0;
  for (const std::uint8_t byte : data) {
    // The narrowing cast discards the old high nibble: 0x9B yields 0x90 and then 0xB0.
    for (const auto level :
         {static_cast<std::uint8_t>(byte & kHighNibble), static_cast<std::uint8_t>(byte << 4)}) {
      // The bound on `out` drops the padding nibble of an odd image: 5 grey bytes would expand to
      // 30 bytes, but a 27-byte image stops after the ninth pixel.
      for (std::size_t k = 0; k < perNibble && out < image.size(); ++k) {
        image[out++] = level;
      }
    }
  }
}

// Masking after the shift also stores negative values in two's complement: -25536 becomes 0x40,
// 0x9C.
void writeLittleEndian16(std::span<std::uint8_t> bytes, std::int32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Gives 0..65535; fields that are signed still have to pass through signed16().
std::int32_t readLittleEndian16(std::span<const std::uint8_t> bytes) {
  return bytes[0] | (bytes[1] << 8);
}

std::int32_t signed16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

bool isKnownType(const StillImageHeader& header) {
  return header.type == static_cast<std::int32_t>(StillImageType::Components) ||
         header.type == static_cast<std::int32_t>(StillImageType::Grey);
}

// The result of both directions for a type outside the format.
constexpr std::int32_t kUnknownTypeResult = 1;

} // namespace

// The type stays unsigned while the sizes are sign-extended, exactly as readStillImageHeader()
// returns them, so a header made here equals the one read back from its stored bytes.
StillImageHeader makeStillImageHeader(std::int32_t type, std::int32_t width, std::int32_t height) {
  return {type & 0xFFFF, signed16(width), signed16(height)};
}

StillImageHeader readStillImageHeader(std::span<const std::uint8_t, kStillImageHeaderSize> bytes) {
  return {readLittleEndian16(bytes.subspan(0, 2)),
          signed16(readLittleEndian16(bytes.subspan(2, 2))),
          signed16(readLittleEndian16(bytes.subspan(4, 2)))};
}

std::size_t stillImageSize(const StillImageHeader& header) {
  if (header.width <= 0 || header.height <= 0) {
    return 0;
  }
  // With sizes of at most 32767 the product is at most 3221028867, which fits even a 32-bit
  // size_t, so the limit below tests a value that has not wrapped.
  const std::size_t size =
      static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height) * 3;
  return size <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ? size : 0;
}

std::size_t stillImageDataSize(const StillImageHeader& header) {
  const std::size_t size = stillImageSize(header);
  // The enum has a fixed underlying type, so casting an unlisted number is well defined and simply
  // reaches the final return.
  switch (static_cast<StillImageType>(header.type)) {
  case StillImageType::Components:
    return (size + 1) / 2;
  case StillImageType::Grey:
    return (size / 3 + 1) / 2;
  }
  return 0;
}

std::int32_t compressStillImage(std::span<const std::uint8_t> source,
                                const StillImageHeader& header,
                                std::span<std::uint8_t> destination) {
  const std::size_t imageSize = stillImageSize(header);
  const std::size_t dataSize = stillImageDataSize(header);
  // Checked before the first write, so a refused call leaves the destination untouched. An unknown
  // type has a data size of 0 but still needs the full source length here.
  if (source.size() < imageSize || destination.size() < kStillImageHeaderSize + dataSize) {
    return 0;
  }
  writeLittleEndian16(destination.subspan(0, 2), header.type);
  writeLittleEndian16(destination.subspan(2, 2), header.width);
  writeLittleEndian16(destination.subspan(4, 2), header.height);
  if (!isKnownType(header)) {
    return kUnknownTypeResult;
  }
  const auto image = source.first(imageSize);
  const auto data = destination.subspan(kStillImageHeaderSize, dataSize);
  if (header.type == static_cast<std::int32_t>(StillImageType::Components)) {
    compressComponents(image, data);
  } else {
    compressGrey(image, data);
  }
  // An image without pixels still answers 6 here, the length of its header.
  return static_cast<std::int32_t>(kStillImageHeaderSize + dataSize);
}

std::int32_t decompressStillImage(std::span<const std::uint8_t> data,
                                  const StillImageHeader& header,
                                  std::span<std::uint8_t> destination) {
  // Tested ahead of the span sizes, so an unknown type answers 1 however small the spans are.
  if (!isKnownType(header)) {
    return kUnknownTypeResult;
  }
  const std::size_t imageSize = stillImageSize(header);
  const std::size_t dataSize = stillImageDataSize(header);
  if (data.size() < dataSize || destination.size() < imageSize) {
    return 0;
  }
  // A component nibble restores one byte; a grey nibble fills the three bytes of its pixel.
  const std::size_t perNibble =
      header.type == static_cast<std::int32_t>(StillImageType::Components) ? 1 : 3;
  expandNibbles(data.first(dataSize), perNibble, destination.first(imageSize));
  return static_cast<std::int32_t>(imageSize);
}

} // namespace korrin::codec
