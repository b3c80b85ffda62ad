#pragma once

#include <cstdint>
#include <string_view>

namespace korrin::platform {

/// The packed version of a kernel release text ("6.1.0-18-amd64"): major in the low byte, minor
/// in the second, patch level in the third (each limited to 255), bit 31 set.
std::int32_t packedVersion(std::string_view release);

/// The packed version of the running kernel.
std::int32_t getVersion();

} // namespace korrin::platform
