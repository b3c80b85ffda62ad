#pragma once

#include <cstddef>
#include <cstdio>

namespace korrin::platform {

/// The multimedia file calls (open, seek, read, write, close) as plain file I/O.
class PlainFile {
public:
  enum class Mode { Read, Write };
  PlainFile(const char* path, Mode mode);
  ~PlainFile();
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  bool seek(long offset);
  std::size_t read(void* buffer, std::size_t size);
  bool write(const void* data, std::size_t size);
  /// Closes the file. @return false when the written data could not be stored.
  bool close();

private:
  std::FILE* file_;
};

} // namespace korrin::platform
