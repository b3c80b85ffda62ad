#include "convert/grey.h"

#include <algorithm>
#include <array>

#include "convert/byte_expand.h"
#include "engine/engine.h"

namespace korrin::convert {

std::size_t quick4ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination) {
  const std::size_t outputSize = 6 * source.size();
  if (destination.size() < outputSize) {
    return 0;
  }
  // The levels are inverted: nibble n reads entry 15 - n.
  const auto& grey4 = engine::greyTables().grey4;
  std::array<std::uint8_t, 16> byNibble{};
  std::reverse_copy(grey4.begin(), grey4.end(), byNibble.begin());
  lookupNibblesTriplicate(source, byNibble, destination.data());
  return outputSize;
}

std::size_t quick6ToBgr24(std::span<const std::uint8_t> source,
                          std::span<std::uint8_t> destination) {
  const std::size_t outputSize = 3 * source.size();
  if (destination.size() < outputSize) {
    return 0;
  }
  // Inverted like the 4-bit levels; the lookup takes only the low six bits of a byte, so the two
  // bits above never index outside the table.
  const auto& grey6 = engine::greyTables().grey6;
  std::array<std::uint8_t, 64> byValue{};
  std::reverse_copy(grey6.begin(), grey6.end(), byValue.begin());
  // StartServer's table is computed faster than any lookup; another table (all zeros before
  // StartServer) is looked up.
  bool computable = true;
  for (std::size_t v = 0; v < byValue.size(); ++v) {
    computable = computable && byValue[v] == invertedLevel6(static_cast<std::uint8_t>(v));
  }
  if (computable) {
    invertedLevels6Triplicate(source, destination.data());
  } else {
    lookupLow6Triplicate(source, byValue, destination.data());
  }
  return outputSize;
}

std::size_t grey8ToBgr24(std::span<const std::uint8_t> source,
                         std::span<std::uint8_t> destination) {
  const std::size_t outputSize = 3 * source.size();
  if (destination.size() < outputSize) {
    return 0;
  }
  triplicate(source, destination.data());
  return outputSize;
}

std::size_t indeoRawToBgr24(std::span<const std::uint8_t> source,
                            std::span<std::uint8_t> destination) {
  constexpr std::size_t outRow = 3 * kIndeoWidth;
  if (destination.size() < outRow * kIndeoHeight) {
    return 0;
  }
  const std::size_t wholeRows = std::min(source.size() / kIndeoWidth, kIndeoHeight);
  const std::uint8_t* const end = source.data() + source.size();
  for (std::size_t r = 0; r < wholeRows; ++r) {
    triplicate({end - kIndeoWidth * (r + 1), kIndeoWidth}, destination.data() + r * outRow);
  }
  std::fill(destination.begin() + static_cast<std::ptrdiff_t>(wholeRows * outRow),
            destination.begin() + static_cast<std::ptrdiff_t>(kIndeoHeight * outRow), 0);
  return outRow * kIndeoHeight;
}

} // namespace korrin::convert
