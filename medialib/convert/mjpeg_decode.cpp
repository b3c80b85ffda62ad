// MJPEG frames decoded through libjpeg-turbo's TurboJPEG API.
#include "convert/mjpeg.h"

#include <memory>
#include <turbojpeg.h>

namespace korrin::convert {
namespace {

struct DecoderDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Decoder = std::unique_ptr<void, DecoderDeleter>;

/// A decoder and the frame made a file, kept per thread: a grab on the host's thread and one on
/// a streaming thread never share them, and neither allocates per frame once it has run.
struct DecodeScratch {
  Decoder decoder{tjInitDecompress()};
  std::vector<std::uint8_t> file;
};

DecodeScratch& scratch() {
  thread_local DecodeScratch s;
  return s;
}

} // namespace

std::size_t mjpegToBgr24(std::span<const std::uint8_t> frame, std::size_t width, std::size_t height,
                         std::span<std::uint8_t> destination) {
  const auto size = mjpegSize(frame);
  const std::size_t outputSize = 3 * width * height;
  if (!size || size->width != width || size->height != height || destination.size() < outputSize ||
      width > 65535 || height > 65535) {
    return 0;
  }
  DecodeScratch& s = scratch();
  if (!s.decoder) {
    return 0;
  }
  s.file.resize(frame.size() + kMjpegFileExtraBytes);
  const auto fileBytes = mjpegToJpegFile(frame, s.file);
  if (!fileBytes) {
    return 0;
  }
  // A warning is a damaged frame (a short scan, a bad code): the picture would be part grey, so
  // it counts as no picture.
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  const int failed = tjDecompress2(s.decoder.get(), s.file.data(),
                                   static_cast<unsigned long>(*fileBytes), destination.data(), w,
                                   3 * w, h, TJPF_BGR, TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING);
  return failed == 0 ? outputSize : 0;
}

} // namespace korrin::convert
