/*
 * Checks the arguments, encodes the pixels in memory with TurboJPEG and hands the finished bytes
 * to replaceFile, so the target is touched only once a whole JPEG exists. WriteJPEGFile skips the
 * encoding and joins at that last step. The compressor handle and the encoded buffer sit in
 * unique_ptrs that call TurboJPEG's own release functions, so early returns free them as well.
 */
#include "ostrel32.h"

#include "atomic_file.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

constexpr int32_t kLowestQuality = 1;
constexpr int32_t kHighestQuality = 100;

struct CompressorCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Compressor = std::unique_ptr<void, CompressorCloser>;

struct JpegBufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using JpegBuffer = std::unique_ptr<unsigned char, JpegBufferFree>;

bool argumentsValid(const void* image, int32_t width, int32_t height, const char* path) {
  if (image == nullptr || path == nullptr || path[0] == '\0') {
    return false;
  }
  if (width < 1 || height < 1) {
    return false;
  }
  // Widened before multiplying: 65536 x 65536 pixels come to 12884901888 bytes and are refused,
  // where a 32-bit product could not hold the number.
  const int64_t bytes = int64_t{width} * int64_t{height} * 3;
  return bytes <= std::numeric_limits<int32_t>::max();
}

} // namespace

extern "C" int32_t CompressImageToJPEG(const void* image, int32_t width, int32_t height,
                                       int32_t quality, const char* path) {
  if (!argumentsValid(image, width, height, path)) {
    return OSTREL32_ERROR_ARGUMENT;
  }
  Compressor compressor(tjInitCompress());
  if (!compressor) {
    return OSTREL32_ERROR_ENCODER;
  }
  // A null pointer makes TurboJPEG allocate the output itself, which is why tjFree has to release
  // it.
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  // TurboJPEG takes a non-const source pointer but only reads it.
  const int status =
      tjCompress2(compressor.get(), static_cast<const unsigned char*>(image), width, width * 3,
                  height, TJPF_BGR, &encoded, &encodedSize, TJSAMP_420,
                  std::clamp(quality, kLowestQuality, kHighestQuality), TJFLAG_BOTTOMUP);
  // Taken over before the status is checked, so a buffer left by a failed encode is freed too.
  JpegBuffer owned(encoded);
  if (status != 0 || !owned) {
    return OSTREL32_ERROR_ENCODER;
  }
  return ostrel32::replaceFile(path, owned.get(), encodedSize) ? OSTREL32_OK : OSTREL32_ERROR_FILE;
}

extern "C" int32_t WriteJPEGFile(const void* jpeg, int32_t size, const char* path) {
  if (jpeg == nullptr || size < 1 || path == nullptr || *path == '\0') {
    return OSTREL32_ERROR_ARGUMENT;
  }
  return ostrel32::replaceFile(path, static_cast<const unsigned char*>(jpeg),
                               static_cast<std::size_t>(size))
             ? OSTREL32_OK
             : OSTREL32_ERROR_FILE;
}
