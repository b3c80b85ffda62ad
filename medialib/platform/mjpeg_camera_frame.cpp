// The frames of the virtual MJPEG cameras, encoded through libjpeg-turbo's TurboJPEG API.
#include "platform/mjpeg_camera_frame.h"

#include <memory>
#include <turbojpeg.h>

namespace korrin::platform {
namespace {

constexpr int kCameraQuality = 85;
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kStartOfScan = 0xDA;

struct HandleDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferDeleter {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

/// The camera's frame of a JPEG file TurboJPEG wrote into `out`: the file without the segments
/// UVC leaves out. Takes the buffer over, whatever the result.
std::vector<std::uint8_t> cameraFrameOf(int failed, unsigned char* out, unsigned long bytes) {
  // TurboJPEG allocated the buffer, so it must go back through tjFree; owning it before the
  // failure check frees it on that path too.
  const std::unique_ptr<unsigned char, BufferDeleter> owned(out);
  if (failed != 0) {
    return {};
  }
  const std::span<const std::uint8_t> file(out, bytes);
  // The two-byte start-of-image marker has no length field, so it is copied apart and the walk
  // over the segments starts behind it.
  std::vector<std::uint8_t> frame(file.begin(), file.begin() + 2);
  std::size_t at = 2;
  // From the start of scan on, the bytes are entropy-coded data and not a chain of segments, so
  // the walk must stop there. Four bytes are needed to read a marker and its length.
  while (at + 4 <= file.size() && file[at + 1] != kStartOfScan) {
    // The big-endian length counts its own two bytes but not the marker: 00 10 means 16, so that
    // segment takes 18 bytes and a walk at 2 moves on to 20.
    const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
    if (file[at + 1] != kHuffmanTables && file[at + 1] != kApp0) {
      frame.insert(frame.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    }
    at += 2 + length;
  }
  // Copies the scan header, the picture data and the end marker unchanged.
  frame.insert(frame.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return frame;
}

void* encoder() {
  // One compressor per thread, reused between frames and destroyed when the thread ends, so
  // threads never share a handle.
  thread_local const std::unique_ptr<void, HandleDeleter> handle(tjInitCompress());
  return handle.get();
}

} // namespace

std::vector<std::uint8_t> mjpegCameraFrame(std::span<const std::uint8_t> image, std::size_t width,
                                           std::size_t height) {
  void* const handle = encoder();
  // Rows must be packed without padding, three bytes a pixel in BGR order.
  if (handle == nullptr || image.size() < 3 * width * height) {
    return {};
  }
  unsigned char* out = nullptr;
  unsigned long bytes = 0;
  const int w = static_cast<int>(width);
  const int failed = tjCompress2(handle, image.data(), w, 3 * w, static_cast<int>(height), TJPF_BGR,
                                 &out, &bytes, TJSAMP_422, kCameraQuality, 0);
  return cameraFrameOf(failed, out, bytes);
}

std::vector<std::uint8_t> mjpegCameraFrame422(std::span<const std::uint8_t> planes,
                                              std::size_t width, std::size_t height) {
  void* const handle = encoder();
  const std::size_t luma = width * height;
  if (handle == nullptr || planes.size() < 2 * luma) {
    return {};
  }
  // Planes lie back to back: at 640x480 luma takes 307200 bytes, the second plane starts there,
  // the third at 460800, and all end at 614400. The chroma planes have half the width and full
  // height, hence the strides 640, 320, 320.
  const unsigned char* sources[] = {planes.data(), planes.data() + luma,
                                    planes.data() + luma + luma / 2};
  const int w = static_cast<int>(width);
  const int strides[] = {w, w / 2, w / 2};
  unsigned char* out = nullptr;
  unsigned long bytes = 0;
  const int failed = tjCompressFromYUVPlanes(handle, sources, w, strides, static_cast<int>(height),
                                             TJSAMP_422, &out, &bytes, kCameraQuality, 0);
  return cameraFrameOf(failed, out, bytes);
}

} // namespace korrin::platform
