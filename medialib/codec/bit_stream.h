#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrin::codec {

/// Writes numbers least significant bit first into bytes filled from their bit 0 upwards. Whole
/// bytes are stored as they fill up, so every byte of the stream is written in full and the output
/// never needs clearing. The caller sizes the output; bits beyond its end are dropped, never
/// written.
class BitWriter {
public:
  explicit BitWriter(std::span<std::uint8_t> output) : output_(output) {}

  /// Appends the low `count` bits of `bits` (count <= 24).
  void put(std::uint32_t bits, unsigned count) {
    pending_ |= static_cast<std::uint64_t>(bits & ((1u << count) - 1u)) << pendingBits_;
    pendingBits_ += count;
    bitsWritten_ += count;
    while (pendingBits_ >= 8) {
      if (byte_ < output_.size()) {
        output_[byte_++] = static_cast<std::uint8_t>(pending_);
      }
      pending_ >>= 8;
      pendingBits_ -= 8;
    }
  }

  std::size_t bitsWritten() const { return bitsWritten_; }

  /// Stores the last partial byte, its unused high bits 0 (a zero byte when the stream ended on a
  /// byte boundary), and answers the coded length, bits written / 8 + 1.
  std::size_t finish() {
    if (byte_ < output_.size()) {
      output_[byte_] = static_cast<std::uint8_t>(pending_);
    }
    return bitsWritten_ / 8 + 1;
  }

private:
  std::span<std::uint8_t> output_;
  std::uint64_t pending_ = 0;
  unsigned pendingBits_ = 0;
  std::size_t byte_ = 0;
  std::size_t bitsWritten_ = 0;
};

/// Reads what BitWriter writes, never past the end of its input.
class BitReader {
public:
  explicit BitReader(std::span<const std::uint8_t> input) : input_(input) {}

  /// Makes at least `count` bits (count <= 32) available if the input still holds them.
  /// @return the number of bits available, possibly fewer than `count` at the end of the input.
  unsigned fill(unsigned count) {
    while (pendingBits_ < count && byte_ < input_.size()) {
      pending_ |= static_cast<std::uint64_t>(input_[byte_++]) << pendingBits_;
      pendingBits_ += 8;
    }
    return pendingBits_;
  }

  /// The next `count` bits without consuming them, 0 where the input has ended.
  std::uint32_t peek(unsigned count) {
    fill(count);
    return static_cast<std::uint32_t>(pending_ & ((std::uint64_t{1} << count) - 1u));
  }

  /// Consumes `count` bits that fill() has made available.
  void skip(unsigned count) {
    pending_ >>= count;
    pendingBits_ -= count;
  }

  /// Reads a `count`-bit number into `value`; false (nothing consumed) when the input has ended.
  bool read(unsigned count, std::uint32_t& value) {
    if (fill(count) < count) {
      return false;
    }
    value = peek(count);
    skip(count);
    return true;
  }

private:
  std::span<const std::uint8_t> input_;
  std::uint64_t pending_ = 0;
  unsigned pendingBits_ = 0;
  std::size_t byte_ = 0;
};

} // namespace korrin::codec
