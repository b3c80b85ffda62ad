// ReplaceCode in both directions with exact-size destinations: unescaping arbitrary bytes, and
// escaping then unescaping, which must give the input back.
#include "korrin32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Runs two independent checks on the same input, each with its own buffers: bytes unescaped as
// they stand, which may be malformed, and bytes escaped first and then restored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  const auto length = static_cast<int32_t>(size);

  std::vector<uint8_t> unescaped(size);
  const int32_t unescapedCount = ReplaceCode(input.data(), length, unescaped.data(), 1);
  if (unescapedCount < 0 || unescapedCount > length) {
    std::abort();
  }

  // Room for every byte to become two. The escaped form may not hold 0xFF at all, so the input FF
  // FF must come back as 2 to 4 bytes, none of them 0xFF.
  std::vector<uint8_t> escaped(2 * size);
  const int32_t escapedCount = ReplaceCode(input.data(), length, escaped.data(), 0);
  if (escapedCount < length || escapedCount > 2 * length ||
      std::find(escaped.begin(), escaped.begin() + escapedCount, 0xFF) !=
          escaped.begin() + escapedCount) {
    std::abort();
  }
  escaped.resize(static_cast<std::size_t>(escapedCount));
  std::vector<uint8_t> restored(escaped.size());
  const int32_t restoredCount = ReplaceCode(escaped.data(), escapedCount, restored.data(), 1);
  // A negative count would turn into a huge size in the cast, so it is raised to 0 and a non-empty
  // input then fails the comparison.
  restored.resize(static_cast<std::size_t>(std::max(restoredCount, 0)));
  if (restored != input) {
    std::abort();
  }
  return 0;
}
