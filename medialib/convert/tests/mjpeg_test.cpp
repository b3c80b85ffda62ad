/*
 * Checks the MJPEG exports against TurboJPEG as an independent encoder and decoder. A synthetic
 * picture is compressed to a JPEG file, cut down to the form a UVC camera sends, then passed to
 * the export that rebuilds a file or the one that decodes to 24-bit pixels. Results are compared
 * byte for byte with the original file's tables or with TurboJPEG's own decoding. The last test
 * feeds in damaged input and wrong arguments, and expects particular error codes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <turbojpeg.h>
#include <vector>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A bottom-up 24-bit picture with some structure: a gradient across, bands down.
Bytes picture(int w, int h) {
  Bytes image(3 * static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &image[3 * static_cast<std::size_t>(y * w + x)];
      p[0] = static_cast<std::uint8_t>(255 * x / w);
      p[1] = static_cast<std::uint8_t>(y / 8 % 2 == 0 ? 200 : 40);
      p[2] = static_cast<std::uint8_t>(255 - 255 * x / w);
    }
  }
  return image;
}

/// The picture as a JPEG file from TurboJPEG (standard tables, 4:2:2 as cameras send).
Bytes jpegFile(int w, int h) {
  tjhandle encoder = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const Bytes image = picture(w, h);
  // Starting from a null pointer and size 0 makes TurboJPEG allocate the output itself, so the
  // bytes are copied into a vector before tjFree releases them.
  EXPECT_EQ(tjCompress2(encoder, image.data(), w, 3 * w, h, TJPF_BGR, &out, &size, TJSAMP_422, 80,
                        TJFLAG_BOTTOMUP),
            0);
  Bytes file(out, out + size);
  tjFree(out);
  tjDestroy(encoder);
  return file;
}

/// A file's segments before the scan: each marker's code and its whole bytes.
struct Segment {
  std::uint8_t code;
  Bytes bytes;
};
std::vector<Segment> headerSegments(const Bytes& file, std::size_t& scan) {
  std::vector<Segment> segments;
  // The walk starts after the two-byte start-of-image marker and stops at the start-of-scan marker
  // 0xDA. It has no end-of-data check, so it needs a complete file.
  std::size_t at = 2;
  while (file[at + 1] != 0xDA) {
    // The big-endian length counts its own two bytes but not the marker: bytes 00 10 give 16, and
    // the next segment begins 18 bytes further on.
    const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
    segments.push_back(
        {file[at + 1], Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                             file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
    at += 2 + length;
  }
  scan = at;
  return segments;
}

/// The file as a UVC camera sends the frame: no JFIF header, no Huffman tables.
Bytes uvcFrame(const Bytes& file) {
  std::size_t scan = 0;
  Bytes frame = {0xFF, 0xD8};
  for (const Segment& s : headerSegments(file, scan)) {
    if (s.code != 0xE0 && s.code != 0xC4) {
      frame.insert(frame.end(), s.bytes.begin(), s.bytes.end());
    }
  }
  // Everything from the scan marker to the end is copied unchanged, including the compressed data
  // and the end-of-image marker.
  frame.insert(frame.end(), file.begin() + static_cast<std::ptrdiff_t>(scan), file.end());
  return frame;
}

/// The bodies of a file's Huffman table segments, one after the other.
Bytes tableBodies(const Bytes& file) {
  std::size_t scan = 0;
  Bytes tables;
  for (const Segment& s : headerSegments(file, scan)) {
    if (s.code == 0xC4) {
      // Skipping the marker and length leaves only the table contents, so the comparison doesn't
      // depend on how the tables are split into segments.
      tables.insert(tables.end(), s.bytes.begin() + 4, s.bytes.end());
    }
  }
  return tables;
}

Bytes toFile(const Bytes& frame) {
  Bytes out(frame.size() + KORRIN32_MJPEG_FILE_EXTRA);
  const int32_t n = MIPTMJPEGToJPEG(frame.data(), static_cast<int32_t>(frame.size()), out.data(),
                                    static_cast<int32_t>(out.size()));
  // An error code or zero becomes an empty vector, which callers can tell from a file.
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// The pixels are returned even if the conversion fails; a caller that cares passes result to get
// the return code.
Bytes decoded(const Bytes& frame, int w, int h, int32_t* result = nullptr) {
  Bytes out(3 * static_cast<std::size_t>(w * h));
  const int32_t r =
      MIPTMJPEGTo24(frame.data(), static_cast<int32_t>(frame.size()), w, h, out.data());
  if (result != nullptr) {
    *result = r;
  }
  return out;
}

Bytes decodedByTurboJpeg(const Bytes& file, int w, int h) {
  tjhandle decoder = tjInitDecompress();
  Bytes out(3 * static_cast<std::size_t>(w * h));
  // Bottom-up BGR with unpadded rows, the layout the export's output is compared in.
  EXPECT_EQ(tjDecompress2(decoder, file.data(), file.size(), out.data(), w, 3 * w, h, TJPF_BGR,
                          TJFLAG_BOTTOMUP),
            0);
  tjDestroy(decoder);
  return out;
}

TEST(Mjpeg, TheInsertedTablesAreTheStandardOnesTurboJpegWrites) {
  const Bytes file = jpegFile(64, 48);
  const Bytes made = toFile(uvcFrame(file));
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(tableBodies(made), tableBodies(file));
  // A JFIF file: the header right after the start-of-image marker, and the frame's scan as it was.
  EXPECT_EQ(Bytes(made.begin() + 2, made.begin() + 11),
            (Bytes{0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}));
  EXPECT_EQ(decodedByTurboJpeg(made, 64, 48), decodedByTurboJpeg(file, 64, 48));
}

TEST(Mjpeg, AFrameThatIsAlreadyAFileComesOutByteForByteAndPaddingIsCut) {
  const Bytes file = jpegFile(40, 24);
  EXPECT_EQ(toFile(file), file);
  Bytes padded = file;
  padded.insert(padded.end(), 100, 0);
  EXPECT_EQ(toFile(padded), file);
}

TEST(Mjpeg, DecodesAUvcFrameAsTurboJpegDecodesTheFile) {
  // 4:2:2 codes 16 x 8 pixel units, so 33 x 17 leaves one column and one row in partial units.
  for (const auto& [w, h] : {std::pair{64, 48}, std::pair{33, 17}, std::pair{1280, 720}}) {
    const Bytes file = jpegFile(w, h);
    int32_t result = 0;
    EXPECT_EQ(decoded(uvcFrame(file), w, h, &result), decodedByTurboJpeg(file, w, h));
    EXPECT_EQ(result, 3 * w * h);
    int32_t width = 0, height = 0;
    const Bytes frame = uvcFrame(file);
    EXPECT_EQ(MIPTMJPEGSize(frame.data(), static_cast<int32_t>(frame.size()), &width, &height), 0);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
  }
}

TEST(Mjpeg, TruncatedDamagedOrWrongFramesAreRefusedCleanly) {
  const Bytes frame = uvcFrame(jpegFile(64, 48));
  std::vector<Bytes> bad;
  // The last length drops only the final byte of the end-of-image marker, so even a frame with its
  // whole scan must be refused.
  for (const std::size_t keep :
       {std::size_t{1}, std::size_t{3}, std::size_t{20}, frame.size() / 2, frame.size() - 1}) {
    bad.emplace_back(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  // A restart marker in the middle of a scan that has no restart interval.
  Bytes marker = frame;
  marker[marker.size() / 2 + 100] = 0xFF;
  marker[marker.size() / 2 + 101] = 0xD5;
  bad.push_back(marker);
  bad.push_back(Bytes(200, 0xFF));
  for (const Bytes& b : bad) {
    int32_t result = 0;
    decoded(b, 64, 48, &result);
    EXPECT_EQ(result, KORRIN32_ERR_CORRUPT_FRAME) << b.size();
  }
  int32_t result = 0;
  // The frame header says 64 x 48, so asking for 40 rows is refused although the data itself is
  // intact.
  decoded(frame, 64, 40, &result);
  EXPECT_EQ(result, KORRIN32_ERR_CORRUPT_FRAME) << "another size";
  // The first five entries are the truncated frames; the stray marker and the all-0xFF buffer are
  // left out here.
  for (std::size_t b = 0; b < 5; ++b) {
    Bytes out(bad[b].size() + KORRIN32_MJPEG_FILE_EXTRA);
    EXPECT_EQ(MIPTMJPEGToJPEG(bad[b].data(), static_cast<int32_t>(bad[b].size()), out.data(),
                              static_cast<int32_t>(out.size())),
              KORRIN32_ERR_CORRUPT_FRAME)
        << bad[b].size();
  }
  // A buffer of just the frame's size has no room for the header and tables that must be inserted.
  Bytes small(frame.size());
  EXPECT_EQ(MIPTMJPEGToJPEG(frame.data(), static_cast<int32_t>(frame.size()), small.data(),
                            static_cast<int32_t>(small.size())),
            KORRIN32_ERR_IMAGE_BUFFER);
  EXPECT_EQ(MIPTMJPEGToJPEG(nullptr, 10, small.data(), 1000), KORRIN32_ERR_REFUSED);
  EXPECT_EQ(MIPTMJPEGTo24(frame.data(), static_cast<int32_t>(frame.size()), 0, 48, small.data()),
            KORRIN32_ERR_REFUSED);
}

} // namespace
