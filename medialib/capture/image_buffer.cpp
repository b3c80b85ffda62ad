#include "capture/image_buffer.h"

namespace korrin::capture {

// The capture session owns the image buffer; until it is laid down there is nothing to release.
void releaseImageBuffer() {}

} // namespace korrin::capture
