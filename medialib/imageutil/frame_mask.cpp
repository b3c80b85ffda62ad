/*
 * Turns a frame into a mask of its changes against the previous frame, and a mask back into a
 * frame. Both functions work through the bytes once and stop at the shortest span. Since 0 is
 * reserved for "unchanged", changed bytes of value 0 and 1 share one code and both come back as 0.
 */
#include "imageutil/frame_mask.h"

#include <algorithm>
#include <cstdlib>

namespace korrin::imageutil {

std::size_t maskFrame(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                      int threshold, long longestSuppressed, std::span<std::uint8_t> destination) {
  const std::size_t n = std::min({previous.size(), current.size(), destination.size()});
  const std::size_t header = std::min(n, kMaskHeaderBytes);
  std::copy_n(current.begin(), header, destination.begin());
  std::size_t changed = 0;
  std::size_t run = 0;
  for (std::size_t k = header; k < n; ++k) {
    // The bytes are promoted to int, so 3 against 250 differs by 247 without wrapping. A threshold
    // of 0 or less marks every compared byte as changed.
    if (std::abs(current[k] - previous[k]) < threshold) {
      destination[k] = 0;
      // A short burst of change between unchanged bytes is noise: drop it.
      if (static_cast<long>(run) <= longestSuppressed) {
        // The run lies directly before k, so with k = 10 and run = 2 bytes 8 and 9 are cleared.
        std::fill_n(destination.begin() + static_cast<std::ptrdiff_t>(k - run), run, 0);
        changed -= run;
      }
      run = 0;
    } else {
      // 0 marks an unchanged byte, so a changed byte of value 0 goes out as 1.
      destination[k] = std::max<std::uint8_t>(current[k], 1);
      ++changed;
      ++run;
    }
  }
  return changed;
}

std::size_t applyMask(std::span<const std::uint8_t> previous, std::span<std::uint8_t> mask,
                      std::span<std::uint8_t> destination) {
  const std::size_t n = std::min({previous.size(), mask.size(), destination.size()});
  const std::size_t header = std::min(n, kMaskHeaderBytes);
  std::copy_n(mask.begin(), header, destination.begin());
  std::size_t applied = 0;
  for (std::size_t k = header; k < n; ++k) {
    if (mask[k] == 0) {
      destination[k] = previous[k];
      continue;
    }
    if (mask[k] == 1) {
      mask[k] = 0;
    }
    destination[k] = mask[k];
    ++applied;
  }
  return applied;
}

} // namespace korrin::imageutil
