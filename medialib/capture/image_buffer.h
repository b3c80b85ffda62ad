#pragma once

#include <cstdint>
#include <optional>

#include "korrin32.h"
#include "platform/platform_types.h"

namespace korrin::capture {

/// The fields of the last delivered frame's header that the library keeps.
struct LastFrame {
  std::uint32_t bufferLength = 0;
  std::uint32_t bytesUsed = 0;
  std::uint32_t timeCaptured = 0;
};

/// The image buffer, the last frame's size and header, and the frame counter. Frames from the
/// host's thread and from a streaming thread are copied and counted here one at a time, and the
/// host's reads never see half a copy.

/// Copies and counts a frame (the frame callback's work).
void deliverFrame(const platform::VIDEOHDR& header);
/// Copies and counts a streamed frame while streamed frames are to be copied; otherwise only
/// remembers its header.
void deliverStreamedFrame(const platform::VIDEOHDR& header);
void setStreamCopy(bool enabled);

/// @return 0, or -60 when the buffer cannot be allocated.
std::int32_t initImageBuffer(std::int32_t size);
/// Releases the library's image buffer (StopServer): afterwards there is no buffer and both
/// ImageBufferSize and LastFrameSize are 0.
void releaseImageBuffer();

/// Copies the last frame out (MIPTVGetImage). @return bytes copied.
std::int32_t copyImage(std::uint8_t* destination, std::int32_t maximum);
/// Lends the last frame that fitted the buffer to `reader`, the buffer held still meanwhile
/// (MIPTVReadImage). @return the reader's result; 0 without calling it when there is no such
/// frame or no reader.
std::int32_t lendImage(MIPTVImageReader reader, void* context);
/// @return 0, or -60 for a length <= 0, beyond the buffer, or a null pointer.
std::int32_t readBuffer(std::uint8_t* destination, std::int32_t length);
std::int32_t writeBuffer(const std::uint8_t* source, std::int32_t length);

std::int32_t frameCounter();
void restartFrameCounter();

/// Byte `index` of the last delivered frame, wherever the library keeps it; 0 when no frame was
/// delivered or the byte lies outside that frame.
std::int32_t lastFrameByte(std::int64_t index);
std::optional<LastFrame> lastFrame();

} // namespace korrin::capture
