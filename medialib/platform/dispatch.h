#pragma once

namespace korrin::platform {

/// The descriptor that becomes readable when preview frames are due (a timer armed for the
/// earliest one). @return -1 when it cannot be created.
int dispatchFd();

/// Delivers the preview frames that are due and arms the timer for the next ones.
/// @return the number of frames delivered.
int dispatch();

/// Arms the timer again after a preview was switched or its interval changed.
void reschedulePreview();

} // namespace korrin::platform
