#include "convert/mjpeg.h"

#include <algorithm>
#include <array>
#include <cstring>

// A JPEG stream is markers: 0xFF and a code, most followed by a two-byte big-endian length that
// counts itself. The scan's entropy-coded data follows the start-of-scan header and runs to the
// end-of-image marker; 0xFF inside it is always followed by 0 or a restart code.

namespace korrin::convert {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kBaseline = 0xC0;
constexpr std::uint8_t kExtendedSequential = 0xC1;

// JFIF 1.01, no thumbnail, square pixels of unknown density.
constexpr std::array<std::uint8_t, 18> kJfifHeader = {kMarker, kApp0, 0, 16, 'J', 'F', 'I', 'F', 0,
                                                      1,       1,     0, 0,  1,   0,   1,   0,   0};

// The Huffman tables of the JPEG standard's annex K (K.3), which Motion-JPEG frames leave out:
// DC and AC for luminance (class/id 0x00, 0x10) and chrominance (0x01, 0x11). Each is its class
// and id, 16 counts of codes by length, then the values.
constexpr std::uint8_t kDcLuminance[] = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0,  0, 0,
                                         0,    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint8_t kDcChrominance[] = {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,  0, 0,
                                           0,    0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint8_t kAcLuminance[] = {
    0x10, 0,    2,    1,    3,    3,    2,    4,    3,    5,    5,    4,    4,    0,    0,
    1,    0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
    0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1,
    0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19,
    0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a,
    0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79,
    0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6,
    0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr std::uint8_t kAcChrominance[] = {
    0x11, 0,    2,    1,    2,    4,    4,    3,    4,    7,    5,    4,    4,    0,    1,
    2,    0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51,
    0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09,
    0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1,
    0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78,
    0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95,
    0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2,
    0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
    0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5,
    0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

constexpr std::size_t kTableBytes =
    sizeof kDcLuminance + sizeof kAcLuminance + sizeof kDcChrominance + sizeof kAcChrominance;
static_assert(kJfifHeader.size() + 4 + kTableBytes == kMjpegFileExtraBytes);

/// The one segment that defines all four tables.
constexpr std::array<std::uint8_t, 4 + kTableBytes> huffmanSegment() {
  std::array<std::uint8_t, 4 + kTableBytes> segment{
      kMarker, kHuffmanTables, static_cast<std::uint8_t>((2 + kTableBytes) >> 8),
      static_cast<std::uint8_t>(2 + kTableBytes)};
  std::size_t at = 4;
  for (const auto& table :
       {std::span<const std::uint8_t>(kDcLuminance), std::span<const std::uint8_t>(kAcLuminance),
        std::span<const std::uint8_t>(kDcChrominance),
        std::span<const std::uint8_t>(kAcChrominance)}) {
    for (const std::uint8_t b : table) {
      segment[at++] = b;
    }
  }
  return segment;
}
constexpr auto kHuffmanSegment = huffmanSegment();

/// Where the parts of a frame lie.
struct FrameLayout {
  std::size_t afterStart = 2; ///< the first byte after the start-of-image marker
  std::size_t scan = 0;       ///< the start-of-scan marker
  std::size_t end = 0;        ///< one past the end-of-image marker
  bool hasJfif = false;       ///< the first segment is a JFIF header
  bool hasTables = false;     ///< a Huffman table segment comes before the scan
  JpegSize size;
};

std::size_t segmentLength(std::span<const std::uint8_t> frame, std::size_t marker) {
  return (std::size_t{frame[marker + 2]} << 8) | frame[marker + 3];
}

bool isJfif(std::span<const std::uint8_t> frame, std::size_t marker, std::size_t length) {
  return length >= 7 && std::memcmp(&frame[marker + 4], "JFIF", 5) == 0;
}

/// Walks the frame's segments up to the scan, then finds the end-of-image marker after it.
std::optional<FrameLayout> layoutOf(std::span<const std::uint8_t> frame) {
  if (frame.size() < 4 || frame[0] != kMarker || frame[1] != kStartOfImage) {
    return std::nullopt;
  }
  FrameLayout layout;
  bool hasFrameHeader = false;
  std::size_t at = 2;
  for (bool first = true;; first = false) {
    // Fill bytes (0xFF repeated) may come before any marker.
    while (at + 1 < frame.size() && frame[at] == kMarker && frame[at + 1] == kMarker) {
      ++at;
    }
    if (at + 4 > frame.size() || frame[at] != kMarker) {
      return std::nullopt;
    }
    const std::uint8_t code = frame[at + 1];
    const std::size_t length = segmentLength(frame, at);
    if (length < 2 || at + 2 + length > frame.size()) {
      return std::nullopt;
    }
    if (code == kStartOfScan) {
      layout.scan = at;
      break;
    }
    if (code == kApp0 && first) {
      layout.hasJfif = isJfif(frame, at, length);
    } else if (code == kHuffmanTables) {
      layout.hasTables = true;
    } else if (code == kBaseline || code == kExtendedSequential) {
      if (length < 8) {
        return std::nullopt;
      }
      layout.size = {segmentLength(frame, at + 5), segmentLength(frame, at + 3)};
      hasFrameHeader = true;
    } else if ((code >= 0xC2 && code <= 0xCF) || (code >= 0xD0 && code <= 0xD9) || code < 0x02) {
      // Progressive, lossless or arithmetic coding, or a marker that has no place before a scan.
      return std::nullopt;
    }
    at += 2 + length;
  }
  if (!hasFrameHeader || layout.size.width == 0 || layout.size.height == 0) {
    return std::nullopt;
  }
  // Cameras pad their frames; the picture ends at the last end-of-image marker.
  for (std::size_t end = frame.size(); end >= layout.scan + 4; --end) {
    if (frame[end - 2] == kMarker && frame[end - 1] == kEndOfImage) {
      layout.end = end;
      return layout;
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<JpegSize> mjpegSize(std::span<const std::uint8_t> frame) {
  const auto layout = layoutOf(frame);
  return layout ? std::optional(layout->size) : std::nullopt;
}

std::optional<std::size_t> mjpegToJpegFile(std::span<const std::uint8_t> frame,
                                           std::span<std::uint8_t> destination) {
  const auto layout = layoutOf(frame);
  if (!layout) {
    return std::nullopt;
  }
  const std::size_t bytes = layout->end + (layout->hasJfif ? 0 : kJfifHeader.size()) +
                            (layout->hasTables ? 0 : kHuffmanSegment.size());
  if (destination.size() < bytes) {
    return std::nullopt;
  }
  std::uint8_t* out = destination.data();
  const auto put = [&out](std::span<const std::uint8_t> part) {
    std::memcpy(out, part.data(), part.size());
    out += part.size();
  };
  put(frame.first(layout->afterStart));
  if (!layout->hasJfif) {
    put(kJfifHeader);
  }
  put(frame.subspan(layout->afterStart, layout->scan - layout->afterStart));
  if (!layout->hasTables) {
    put(kHuffmanSegment);
  }
  put(frame.subspan(layout->scan, layout->end - layout->scan));
  return bytes;
}

} // namespace korrin::convert
