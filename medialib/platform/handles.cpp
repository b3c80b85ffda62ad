#include "platform/handles.h"

#include <atomic>
#include <limits>

namespace korrin::platform {

std::int32_t nextHandle() {
  static std::atomic<std::int32_t> last{0};
  std::int32_t current = last.load();
  do {
    if (current == std::numeric_limits<std::int32_t>::max()) {
      return 0; // exhausted: creation fails rather than reusing a handle
    }
  } while (!last.compare_exchange_weak(current, current + 1));
  return current + 1;
}

} // namespace korrin::platform
