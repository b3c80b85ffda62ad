/*
 * Wraps one C stdio stream, with a null file_ standing for both a failed open and a closed file,
 * so that later calls report failure instead of reaching stdio.
 */
#include "platform/plain_file.h"

namespace korrin::platform {

PlainFile::PlainFile(const char* path, Mode mode)
    : file_(path == nullptr ? nullptr : std::fopen(path, mode == Mode::Read ? "rbe" : "wbe")) {}

PlainFile::~PlainFile() {
  close();
}

bool PlainFile::seek(long offset) {
  return file_ != nullptr && std::fseek(file_, offset, SEEK_SET) == 0;
}

std::size_t PlainFile::read(void* buffer, std::size_t size) {
  return file_ == nullptr ? 0 : std::fread(buffer, 1, size, file_);
}

bool PlainFile::write(const void* data, std::size_t size) {
  return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
}

bool PlainFile::close() {
  if (file_ == nullptr) {
    return false;
  }
  // fclose writes out buffered data, so a write error may first show here.
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

} // namespace korrin::platform
