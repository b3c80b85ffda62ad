#pragma once

#include <cstdint>

namespace korrin::platform {

/// A new handle for a window, device context, DrawDib display or palette: non-zero, positive and
/// never handed out twice in the life of the process, so a stale handle stays invalid.
std::int32_t nextHandle();

} // namespace korrin::platform
