/*
 * Takes a packed Windows version number apart, as numbers with a family code or as a line of text
 * for each system. The lowest byte is the Windows major version and the next its minor; the top
 * byte and the one below it hold the MS-DOS major and minor.
 */
#include <cstdio>
#include <cstring>

#include "korrin32.h"
#include "platform/platform_version.h"

namespace {

constexpr int32_t kNtFamily = 3;
constexpr int32_t kOldFamily = 2;
constexpr int32_t kNewFamily = 1;

int32_t byteOf(int32_t version, int shift) {
  return static_cast<int32_t>((static_cast<uint32_t>(version) >> shift) & 0xFFU);
}

} // namespace

extern "C" {

int32_t GetWindowsVersion(int32_t version, int32_t* major, int32_t* minor) {
  const int32_t low = byteOf(version, 0);
  if (major != nullptr) {
    *major = low;
  }
  if (minor != nullptr) {
    *minor = byteOf(version, 8);
  }
  // A clear top bit means the NT family. With it set the major version decides: 0x80000A04 is 4.10
  // and gives 1, while a major of 3 gives 2.
  if (version >= 0) {
    return kNtFamily;
  }
  return low < 4 ? kOldFamily : kNewFamily;
}

int32_t MIPTGetWinVer(char* text) {
  const int32_t v = korrin::platform::getVersion();
  char local[64];
  const int n = std::snprintf(local, sizeof local, "Windows version %d.%d\nMS-DOS version %d.%d",
                              byteOf(v, 0), byteOf(v, 8), byteOf(v, 24), byteOf(v, 16));
  if (text != nullptr && n > 0) {
    std::memcpy(text, local, static_cast<std::size_t>(n));
  }
  return 0;
}

} // extern "C"
