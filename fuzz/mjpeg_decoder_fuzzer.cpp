// A camera's MJPEG frame, arbitrary bytes: its size is read, it is made a JPEG file and decoded at
// the size it claims. Whatever the bytes, nothing is read or written outside the buffers, and a
// frame that decodes is one that the file export accepts too.
#include "korrin32.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Larger pictures are valid but would only make each run slow; the parsing is the same.
constexpr std::int64_t kMostPixels = 1 << 18;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > std::numeric_limits<int32_t>::max() - KORRIN32_MJPEG_FILE_EXTRA) {
    return 0;
  }
  const auto length = static_cast<int32_t>(size);
  std::vector<uint8_t> file(size + KORRIN32_MJPEG_FILE_EXTRA);
  const int32_t fileBytes =
      MIPTMJPEGToJPEG(data, length, file.data(), static_cast<int32_t>(file.size()));
  if (fileBytes > static_cast<int32_t>(file.size()) ||
      (fileBytes < 0 && fileBytes != KORRIN32_ERR_CORRUPT_FRAME)) {
    std::abort();
  }
  int32_t width = 0;
  int32_t height = 0;
  const int32_t sized = MIPTMJPEGSize(data, length, &width, &height);
  if ((sized == 0) != (fileBytes > 0)) {
    std::abort();
  }
  if (sized != 0 || std::int64_t{width} * height > kMostPixels) {
    return 0;
  }
  std::vector<uint8_t> image(3 * static_cast<std::size_t>(width) *
                             static_cast<std::size_t>(height));
  const int32_t decoded = MIPTMJPEGTo24(data, length, width, height, image.data());
  if (decoded != 3 * width * height && decoded != KORRIN32_ERR_CORRUPT_FRAME) {
    std::abort();
  }
  return 0;
}
