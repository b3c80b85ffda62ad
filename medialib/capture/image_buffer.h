#pragma once

#include <cstdint>

namespace korrin::capture {

/// Releases the library's image buffer (StopServer): afterwards there is no buffer and both
/// ImageBufferSize and LastFrameSize are 0.
void releaseImageBuffer();

} // namespace korrin::capture
