#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::imageutil {

/**
 * Writes `data` to the named file in byte mode, created or truncated.
 * @return bytes written; 0 when the file cannot be opened.
 */
std::size_t writeBufferToFile(std::span<const std::uint8_t> data, const char* fileName);

/**
 * Reads up to destination.size() bytes from the start of the named file.
 * @return bytes read; 0 when the file cannot be opened.
 */
std::size_t readFileToBuffer(const char* fileName, std::span<std::uint8_t> destination);

} // namespace korrin::imageutil
