/*
 * Exposes the C++ image converters as plain C functions. Each export turns its raw pointers and
 * int32_t sizes into spans, calls one converter and maps the outcome to an int32_t. Byte streams
 * go through convertStream, sized frames through convertFrame and the two fixed PAL sizes through
 * cropPal, while the remaining exports do their own checks. The spans are built from the arguments
 * or from fixed sizes, so the caller's buffers must really be that large. No state is kept here
 * between calls.
 */
#include "korrin32.h"

#include <cstring>

#include "convert/export_buffers.h"
#include "convert/grey.h"
#include "convert/mjpeg.h"
#include "convert/pal_crop.h"
#include "convert/rgb555.h"
#include "convert/vyuv.h"
#include "convert/yuv.h"
#include "convert/yvu9.h"

namespace convert = korrin::convert;
using convert::byteCount;
using convert::inBuffer;
using convert::outBuffer;
using convert::scaledCount;

namespace {

using Converter = std::size_t (*)(std::span<const std::uint8_t>, std::span<std::uint8_t>);

/// The byte-stream grey converters: `factor` output bytes per source byte. Counts of 0 or less
/// convert nothing but still answer factor x count.
int32_t convertStream(Converter converter, int32_t factor, const uint8_t* source, int32_t count,
                      uint8_t* destination) {
  const int32_t result = scaledCount(factor, count);
  // With a positive count, 0 means the product does not fit: 800,000,000 bytes at factor 3 would
  // answer 2,400,000,000, so nothing is converted.
  if (count <= 0 || result == 0) {
    return result;
  }
  // An absent pointer arrives as an empty span, for which the grey converters return 0 instead of
  // factor x count.
  return static_cast<int32_t>(
      converter(inBuffer(source, byteCount(count)), outBuffer(destination, byteCount(result))));
}

using FrameSize = std::size_t (*)(std::size_t, std::size_t);

/// The camera frame converters: a `width` x `height` frame of `frameSize` bytes into a 24-bit
/// image. A size checkedSize() refuses converts nothing and answers 0.
template <typename FrameConverter>
int32_t convertFrame(FrameSize frameSize, FrameConverter converter, const uint8_t* source,
                     int32_t width, int32_t height, uint8_t* destination) {
  // The factor 3 is the bytes per output pixel, so a 640 x 480 frame needs 921,600 bytes at the
  // destination.
  const std::size_t outputSize = convert::checkedSize(3, width, height);
  if (outputSize == 0) {
    return 0;
  }
  // Both dimensions are known to be positive here; cast earlier, a negative one would become a
  // huge size.
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  return static_cast<int32_t>(
      converter(inBuffer(source, frameSize(w, h)), w, h, outBuffer(destination, outputSize)));
}

int32_t cropPal(const uint8_t* source, convert::PalSize size, uint8_t* destination) {
  // The caller passes no lengths, so both spans take their sizes from the crop geometry.
  const convert::CropGeometry crop = convert::palCrop(size);
  return static_cast<int32_t>(convert::cropPalToNtsc(inBuffer(source, crop.sourceSize()), size,
                                                     outBuffer(destination, crop.outputSize())));
}

} // namespace

extern "C" {

// The factor is 6 because each source byte holds two pixels of three bytes each.
int32_t MIPTQuick4to24(const uint8_t* source, int32_t count, uint8_t* destination) {
  return convertStream(convert::quick4ToBgr24, 6, source, count, destination);
}

int32_t MIPTQuick6to24(const uint8_t* source, int32_t count, uint8_t* destination) {
  return convertStream(convert::quick6ToBgr24, 3, source, count, destination);
}

int32_t MIPT8to24(const uint8_t* source, int32_t count, uint8_t* destination) {
  return convertStream(convert::grey8ToBgr24, 3, source, count, destination);
}

// Two source bytes make one three-byte pixel, and the answer follows from count alone: 5 bytes
// answer 15 / 2 = 7.
int32_t MIPT16to24(const uint8_t* source, int32_t count, uint8_t* destination) {
  // The result counts a tail shorter than a group although it is not converted.
  const int32_t result = scaledCount(3, count, 2);
  if (count <= 0 || result == 0) {
    return result;
  }
  const std::size_t bytes = byteCount(count);
  convert::rgb555ToBgr24(inBuffer(source, bytes),
                         outBuffer(destination, convert::rgb555OutputSize(bytes)));
  return result;
}

// endOffset is where the luma plane ends, counted from source: with 28,800 the rows come from
// bytes 9,600 to 28,799. The answer is 3 x endOffset, here 86,400, and not the 57,600 bytes
// written.
int32_t MIPTIndeoRawto24(const uint8_t* source, int32_t endOffset, uint8_t* destination) {
  const int32_t result = scaledCount(3, endOffset);
  if (endOffset <= 0 || result == 0) {
    return result;
  }
  // The destination must hold a whole image even for a small endOffset, since rows without source
  // are filled with black: 1,600 bytes give 10 grey rows and 110 black ones.
  convert::indeoRawToBgr24(inBuffer(source, byteCount(endOffset)),
                           outBuffer(destination, 3 * convert::kIndeoPlaneSize));
  return result;
}

int32_t MIPTYVU9To24(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  return convertFrame(
      convert::yvu9FrameSize, [](auto... frame) { return convert::yvu9ToBgr24(frame...); }, source,
      width, height, destination);
}

int32_t MIPTYUYVTo24(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  return convertFrame(
      convert::yuyvFrameSize, [](auto... frame) { return convert::yuyvToBgr24(frame...); }, source,
      width, height, destination);
}

int32_t MIPTNV12To24(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination) {
  return convertFrame(
      convert::nv12FrameSize, [](auto... frame) { return convert::nv12ToBgr24(frame...); }, source,
      width, height, destination);
}

int32_t MIPTMJPEGSize(const uint8_t* frame, int32_t length, int32_t* width, int32_t* height) {
  if (frame == nullptr || length <= 0) {
    return KORRIN32_ERR_REFUSED;
  }
  // The whole frame layout is checked, so a frame without an end-of-image marker is refused even
  // if its header gives a size. The outputs then stay untouched.
  const auto size = convert::mjpegSize(inBuffer(frame, byteCount(length)));
  if (!size) {
    return KORRIN32_ERR_CORRUPT_FRAME;
  }
  if (width != nullptr) {
    *width = static_cast<int32_t>(size->width);
  }
  if (height != nullptr) {
    *height = static_cast<int32_t>(size->height);
  }
  return 0;
}

int32_t MIPTMJPEGTo24(const uint8_t* frame, int32_t length, int32_t width, int32_t height,
                      uint8_t* destination) {
  const std::size_t outputSize = convert::checkedSize(3, width, height);
  if (frame == nullptr || length <= 0 || destination == nullptr || outputSize == 0) {
    return KORRIN32_ERR_REFUSED;
  }
  const std::size_t written =
      convert::mjpegToBgr24(inBuffer(frame, byteCount(length)), static_cast<std::size_t>(width),
                            static_cast<std::size_t>(height), outBuffer(destination, outputSize));
  // Zero bytes written is the converter's failure signal, and becomes an error code here.
  return written != 0 ? static_cast<int32_t>(written) : KORRIN32_ERR_CORRUPT_FRAME;
}

int32_t MIPTMJPEGToJPEG(const uint8_t* frame, int32_t length, uint8_t* destination,
                        int32_t capacity) {
  if (frame == nullptr || length <= 0 || destination == nullptr) {
    return KORRIN32_ERR_REFUSED;
  }
  // Room is demanded for both the JFIF header and the Huffman tables, 438 bytes, even if the frame
  // already has them: a 10,000-byte frame needs a capacity of 10,438.
  const std::size_t needed = byteCount(length) + convert::kMjpegFileExtraBytes;
  if (byteCount(capacity) < needed) {
    return KORRIN32_ERR_IMAGE_BUFFER;
  }
  // With the capacity settled above, an empty result can only mean that the frame's layout was not
  // accepted.
  const auto written = convert::mjpegToJpegFile(inBuffer(frame, byteCount(length)),
                                                outBuffer(destination, byteCount(capacity)));
  return written ? static_cast<int32_t>(*written) : KORRIN32_ERR_CORRUPT_FRAME;
}

int32_t MIPTVYUVtoRGB(const uint8_t* source, uint8_t* destination) {
  convert::vyuvToBgr24(inBuffer(source, convert::kVyuvFrameSize),
                       outBuffer(destination, convert::kVyuvOutputSize));
  return 0;
}

// The middle argument is ignored; PalSize alone fixes both buffer sizes.
int32_t MIPTPaltoNTSC(const uint8_t* source, int32_t /*unused*/, uint8_t* destination) {
  return cropPal(source, convert::PalSize::Full, destination);
}

int32_t MIPTPaltoNTSCSmall(const uint8_t* source, int32_t /*unused*/, uint8_t* destination) {
  return cropPal(source, convert::PalSize::Small, destination);
}

// Answers count even when nothing is copied. The buffers must not overlap, as memcpy requires.
int32_t MIPTCopyBuffer(const void* source, int32_t count, void* destination) {
  if (count > 0 && source != nullptr && destination != nullptr) {
    std::memcpy(destination, source, byteCount(count));
  }
  return count;
}

} // extern "C"
