/*
 * Moves bytes between a span and a named file in one call, through a stream that its owner closes
 * on every return path.
 */
#include "imageutil/buffer_file.h"

#include <cstdio>
#include <memory>

namespace korrin::imageutil {
namespace {

struct FileCloser {
  // The result of fclose is dropped here, so a writer has to flush first to notice a failure.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open(const char* fileName, const char* mode) {
  return File(fileName != nullptr ? std::fopen(fileName, mode) : nullptr);
}

} // namespace

std::size_t writeBufferToFile(std::span<const std::uint8_t> data, const char* fileName) {
  const File file = open(fileName, "wb");
  // The file is already open at this point, so empty data still leaves it created or truncated.
  if (!file || data.empty()) {
    return 0;
  }
  const std::size_t written = std::fwrite(data.data(), 1, data.size(), file.get());
  // Bytes still in the stream's buffer are not written until they reach the file.
  return std::fflush(file.get()) == 0 ? written : 0;
}

std::size_t readFileToBuffer(const char* fileName, std::span<std::uint8_t> destination) {
  const File file = open(fileName, "rb");
  if (!file || destination.empty()) {
    return 0;
  }
  return std::fread(destination.data(), 1, destination.size(), file.get());
}

} // namespace korrin::imageutil
