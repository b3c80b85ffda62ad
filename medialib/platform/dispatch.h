#pragma once

namespace korrin::platform {

/// The descriptor that becomes readable when frames are due, for preview or a frame tap (a timer
/// armed for the earliest one). @return -1 when it cannot be created.
int dispatchFd();

/// Delivers the preview frames and the tapped frames that are due and arms the timer for the
/// next ones. @return the number of preview frames delivered.
int dispatch();

/// Arms the timer again after a preview or a tap was switched or its interval changed.
void rescheduleFrames();

} // namespace korrin::platform
