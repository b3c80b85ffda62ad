/*
 * Flat C entry points that wrap raw pointers and int32_t lengths in spans, pass them to the
 * imageutil routines and narrow the size_t results back to int32_t. The image functions check
 * their sizes before building spans, and a size of 0 from that check ends the call with nothing
 * written. The plain copy functions go through copyBytes instead. Return values differ in meaning:
 * bytes written, the input length, a fixed 0 or KORRIN32_ERR_REFUSED. This layer keeps no state of
 * its own.
 */
#include "korrin32.h"

#include <algorithm>
#include <cstring>

#include "convert/export_buffers.h"
#include "imageutil/buffer_file.h"
#include "imageutil/byte_stuffing.h"
#include "imageutil/checksum.h"
#include "imageutil/frame_mask.h"
#include "imageutil/image_scaling.h"
#include "imageutil/radix64.h"
#include "imageutil/run_length.h"

namespace imageutil = korrin::imageutil;
using korrin::convert::byteCount;
using korrin::convert::checkedSize;
using korrin::convert::fitsResult;
using korrin::convert::inBuffer;
using korrin::convert::outBuffer;

namespace {

std::size_t bytesPerPixel(int32_t flag24) {
  return flag24 != 0 ? 3 : 1;
}

/// The front-to-back copy behind the host's string, number and byte array exports.
void copyBytes(const void* source, int32_t length, void* destination) {
  // A zero or negative length or a null pointer makes this a no-op, which the callers are not told
  // about.
  if (length > 0 && source != nullptr && destination != nullptr) {
    std::memcpy(destination, source, byteCount(length));
  }
}

} // namespace

extern "C" {

int32_t ImageMagnify(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                     int32_t flag24) {
  const auto bpp = static_cast<int32_t>(bytesPerPixel(flag24));
  const std::size_t inputSize = checkedSize(width, height, bpp);
  // The result is four times the input, 1200 bytes from 300 for 10 x 10 pixels of 3 bytes, so its
  // size is checked as well before it is returned as int32_t.
  if (inputSize == 0 || checkedSize(4 * bpp, width, height) == 0) {
    return 0;
  }
  return static_cast<int32_t>(
      imageutil::magnify(inBuffer(source, inputSize), static_cast<std::size_t>(width),
                         static_cast<std::size_t>(height), static_cast<std::size_t>(bpp),
                         outBuffer(destination, 4 * inputSize)));
}

int32_t MIPTMagnifyImage(const uint8_t* source, int32_t width, int32_t height,
                         uint8_t* destination) {
  return ImageMagnify(source, width, height, destination, 1);
}

// Halves are rounded down: 5 x 5 pixels of 1 byte give 2 x 2 and return 4, while a width or height
// of 1 leaves nothing to write and returns 0.
int32_t ImageMinify(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                    int32_t flag24) {
  const auto bpp = static_cast<int32_t>(bytesPerPixel(flag24));
  const std::size_t inputSize = checkedSize(width, height, bpp);
  if (inputSize == 0) {
    return 0;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const auto b = static_cast<std::size_t>(bpp);
  return static_cast<int32_t>(
      imageutil::minify(inBuffer(source, inputSize), w, h, b,
                        outBuffer(destination, imageutil::imageSize(w / 2, h / 2, b))));
}

int32_t MIPTDownSampleImage(const uint8_t* source, int32_t sourceSize, int32_t width,
                            int32_t height, uint8_t* destination) {
  // The result is a quarter of sourceSize whether or not anything is written, not the count from
  // downSample: 5 x 5 pixels in 75 bytes return 18, although 12 bytes are written.
  const int32_t result = sourceSize / 4;
  const std::size_t imageBytes = checkedSize(width, height, 3);
  if (imageBytes == 0 || byteCount(sourceSize) < imageBytes) {
    return result;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  imageutil::downSample(inBuffer(source, imageBytes), w, h,
                        outBuffer(destination, imageutil::imageSize(w / 2, h / 2, 3)));
  return result;
}

// Both size pairs arrive height first, while checkedSize and resize are called width first, so the
// order changes inside.
int32_t ResizeImage(const uint8_t* source, int32_t sourceHeight, int32_t sourceWidth,
                    uint8_t* destination, int32_t height, int32_t width, int32_t /*unused*/) {
  const std::size_t inputSize = checkedSize(sourceWidth, sourceHeight, 3);
  const std::size_t outputSize = checkedSize(width, height, 3);
  if (inputSize == 0 || outputSize == 0) {
    return 0;
  }
  return static_cast<int32_t>(
      imageutil::resize(inBuffer(source, inputSize), static_cast<std::size_t>(sourceWidth),
                        static_cast<std::size_t>(sourceHeight), outBuffer(destination, outputSize),
                        static_cast<std::size_t>(width), static_cast<std::size_t>(height)));
}

int32_t MIPTMaskFrame(const uint8_t* previous, const uint8_t* current, int32_t length,
                      int32_t threshold, int32_t longestSuppressed, uint8_t* destination) {
  const std::size_t n = byteCount(length);
  return static_cast<int32_t>(imageutil::maskFrame(inBuffer(previous, n), inBuffer(current, n),
                                                   threshold, longestSuppressed,
                                                   outBuffer(destination, n)));
}

// The mask is writable because applyMask turns its 1s into 0s in the caller's buffer. Applying the
// same mask again would take the previous frame's bytes at those positions.
int32_t MIPTApplyMask(const uint8_t* previous, uint8_t* mask, int32_t length,
                      uint8_t* destination) {
  const std::size_t n = byteCount(length);
  return static_cast<int32_t>(
      imageutil::applyMask(inBuffer(previous, n), outBuffer(mask, n), outBuffer(destination, n)));
}

// Returns the input length; the encoded length goes out through encodedLength. Both are 0 on
// failure and also for a count of 0. The destination is as long as the input, so data whose
// encoding needs more room fails.
int32_t MIPTRunLengthEncodeBuffer(int32_t count, const uint8_t* input, int32_t* encodedLength,
                                  uint8_t* destination) {
  const std::size_t n = byteCount(count);
  const auto encoded = imageutil::runLengthEncode(inBuffer(input, n), outBuffer(destination, n));
  // With a span shorter than n the encoder could succeed on less input than the caller named, so
  // the sizes must match.
  const bool success = encoded.has_value() && inBuffer(input, n).size() == n;
  if (encodedLength != nullptr) {
    *encodedLength = success ? static_cast<int32_t>(*encoded) : 0;
  }
  return success ? static_cast<int32_t>(n) : 0;
}

int32_t MIPTRunLengthDecodeBuffer(int32_t encodedLength, const uint8_t* encoded, int32_t capacity,
                                  uint8_t* destination) {
  const auto decoded = imageutil::runLengthDecode(inBuffer(encoded, byteCount(encodedLength)),
                                                  outBuffer(destination, byteCount(capacity)));
  // When the output is too small, the records before the one that did not fit have already been
  // written, although the result is 0.
  return decoded.fits ? static_cast<int32_t>(decoded.length) : 0;
}

int32_t ReplaceCode(const uint8_t* source, int32_t length, uint8_t* destination,
                    int32_t direction) {
  const std::size_t n = byteCount(length);
  // Escaping can double the input. The test covers both directions, so unescaping refuses the same
  // lengths.
  if (!fitsResult(2 * n)) {
    return 0;
  }
  const auto input = inBuffer(source, n);
  const std::size_t written = direction == 0
                                  ? imageutil::escapeBytes(input, outBuffer(destination, 2 * n))
                                  : imageutil::unescapeBytes(input, outBuffer(destination, n));
  return static_cast<int32_t>(written);
}

int32_t MIPTToBase64(char* text, const uint8_t* source, int32_t length, int32_t maximum) {
  if (maximum < 0 || text == nullptr) {
    return 0;
  }
  const std::size_t max = byteCount(maximum);
  return static_cast<int32_t>(
      imageutil::radix64Encode(inBuffer(source, byteCount(length)), max, {text, max + 1}));
}

int32_t MIPTFromBase64(uint8_t* destination, const char* text, int32_t count) {
  const std::size_t n = text != nullptr ? byteCount(count) : 0;
  const auto decoded =
      imageutil::radix64Decode({text, n}, outBuffer(destination, 3 * ((n + 3) / 4)));
  // The sum does not tell bytes from leftovers: 8 characters whose second is invalid give 1 byte
  // and leave 6 characters, so 7 is returned.
  return static_cast<int32_t>(decoded.written + decoded.unconsumed);
}

int32_t MIPTCheckSum(const uint8_t* data, int32_t length) {
  return imageutil::checksum(inBuffer(data, byteCount(length)));
}

int32_t MIPTBuffertoFile(const uint8_t* data, int32_t length, const char* fileName) {
  return static_cast<int32_t>(
      imageutil::writeBufferToFile(inBuffer(data, byteCount(length)), fileName));
}

int32_t MIPTFiletoBuffer(const char* fileName, uint8_t* destination, int32_t length) {
  return static_cast<int32_t>(
      imageutil::readFileToBuffer(fileName, outBuffer(destination, byteCount(length))));
}

int32_t MIPTStringtoLong(const void* source, int32_t length, void* destination, int32_t maximum) {
  // The smaller limit is returned even if it is negative and nothing is copied: length 10 with
  // maximum 4 gives 4, with maximum -1 gives -1.
  const int32_t count = std::min(length, maximum);
  copyBytes(source, count, destination);
  return count;
}

int32_t MIPTLongtoString(const void* source, int32_t length, void* destination) {
  if (length > 32000 || source == nullptr) {
    return KORRIN32_ERR_REFUSED;
  }
  // The leading number is read before a length of 0 or less is handled, so source must hold four
  // readable bytes even then.
  int32_t first = 0;
  std::memcpy(&first, source, sizeof first);
  if (first <= 0) {
    return KORRIN32_ERR_REFUSED;
  }
  if (length <= 0) {
    return length;
  }
  if (length > 20000) {
    return KORRIN32_ERR_REFUSED;
  }
  copyBytes(source, length, destination);
  return length;
}

int32_t MIPTStringtoByte(const void* source, int32_t length, void* destination) {
  copyBytes(source, length, destination);
  return length;
}

int32_t MIPTBytetoString(const void* source, int32_t length, void* destination) {
  return MIPTStringtoByte(source, length, destination);
}

// The result is 0 whether or not bytes were copied, unlike MIPTStringtoByte, which gives back
// length.
int32_t LongtoByte(const void* source, int32_t length, void* destination) {
  copyBytes(source, length, destination);
  return 0;
}

int32_t BytetoLong(const void* source, int32_t length, void* destination) {
  return LongtoByte(source, length, destination);
}

int32_t BytetoByte(const void* source, int32_t length, void* destination) {
  return LongtoByte(source, length, destination);
}

} // extern "C"
