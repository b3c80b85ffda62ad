/*
 * Packs the leading numbers of the kernel's release text into one integer, a byte each.
 */
#include "platform/platform_version.h"

#include <algorithm>
#include <charconv>
#include <sys/utsname.h>

namespace korrin::platform {

std::int32_t packedVersion(std::string_view release) {
  std::uint32_t packed = 0x80000000U;
  const char* p = release.data();
  const char* end = release.data() + release.size();
  for (int shift = 0; shift <= 16 && p < end; shift += 8) {
    unsigned part = 0;
    const auto [next, error] = std::from_chars(p, end, part);
    if (error != std::errc{}) {
      break;
    }
    packed |= std::min(part, 255U) << shift;
    // Anything but a dot ends the parse: "6.1.0-18-amd64" stops at the hyphen and gives
    // 0x80000106. Parts not reached stay 0.
    p = next < end && *next == '.' ? next + 1 : end;
  }
  return static_cast<std::int32_t>(packed);
}

std::int32_t getVersion() {
  utsname name{};
  return uname(&name) == 0 ? packedVersion(name.release) : packedVersion({});
}

} // namespace korrin::platform
