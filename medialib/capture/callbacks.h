#pragma once

#include <cstdint>

#include "platform/platform_types.h"

namespace korrin::capture {

/// The four callbacks the session installs on its capture window.
std::intptr_t ErrorCallback(std::int32_t window, std::int32_t id, const char* text);
std::intptr_t StatusCallback(std::int32_t window, std::int32_t id, const char* text);
std::intptr_t FrameCallback(std::int32_t window, const platform::VIDEOHDR* header);
std::intptr_t StreamCallback(std::int32_t window, const platform::VIDEOHDR* header);

} // namespace korrin::capture
