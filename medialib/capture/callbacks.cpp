#include "capture/callbacks.h"

#include "capture/image_buffer.h"
#include "engine/engine.h"

namespace korrin::capture {

// Driver errors are swallowed: a host learns of a failed grab from the grab's result.
std::intptr_t ErrorCallback(std::int32_t, std::int32_t, const char*) {
  return 1;
}

std::intptr_t StatusCallback(std::int32_t, std::int32_t, const char*) {
  const bool stopped = engine::engineState() == engine::EngineState::Stopped;
  return stopped || frameCounter() == -1 ? 0 : 1;
}

std::intptr_t FrameCallback(std::int32_t, const platform::VIDEOHDR* header) {
  if (header != nullptr) {
    deliverFrame(*header);
  }
  return 1;
}

std::intptr_t StreamCallback(std::int32_t, const platform::VIDEOHDR* header) {
  if (header != nullptr) {
    deliverStreamedFrame(*header);
  }
  return 1;
}

} // namespace korrin::capture
