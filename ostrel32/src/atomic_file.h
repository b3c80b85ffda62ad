#pragma once

#include <cstddef>

namespace ostrel32 {

/// Writes `size` bytes to a hidden temporary file beside `path` and renames it over `path`.
/// On failure the temporary file is removed and `path` is untouched.
bool replaceFile(const char* path, const unsigned char* data, std::size_t size);

} // namespace ostrel32
