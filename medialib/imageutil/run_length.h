#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korrin::imageutil {

/// Longest repeat record and the scan limit of a literal record (whose longest run is one less).
inline constexpr std::size_t kRunLimit = 127;

/**
 * Encodes `input` as run-length records: a control byte N below 0x80 followed by one value byte
 * stands for N copies of it; a control byte 0x80 + N is followed by N literal bytes. The encoding
 * must stay within the input's length, so input that does not compress fails.
 * @param output at least input.size() bytes; the encoder checks each record against the input
 *        length before writing it, so it never writes more.
 * @return the encoded length, or nothing when the encoding would not fit.
 */
std::optional<std::size_t> runLengthEncode(std::span<const std::uint8_t> input,
                                           std::span<std::uint8_t> output);

/// The outcome of decoding: the decoded length, or the capacity was too small.
struct RunLengthDecoded {
  bool fits;
  std::size_t length;
};

/**
 * Decodes run-length records while encoded bytes remain. A last record cut short by the end of
 * `encoded` (a repeat record without its value byte, a literal record with fewer bytes than its
 * count) is not decoded: decoding ends with the records before it.
 * @param output the destination; its size is the capacity.
 * @return fits = false (decoding stopped) when a record would exceed the capacity; otherwise the
 *         decoded length.
 */
RunLengthDecoded runLengthDecode(std::span<const std::uint8_t> encoded,
                                 std::span<std::uint8_t> output);

} // namespace korrin::imageutil
