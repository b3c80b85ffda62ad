/*
 * Turns a wave device number into an open, configured ALSA PCM and translates ALSA's failures into
 * the library's wave results. The number becomes a PCM name through ALSA's hint list, the name is
 * opened non-blocking, and the sound format is set before the caller receives the handle. Every
 * failure leaves the caller's handle as it was. ALSA's hint lists, strings and configured PCMs sit
 * in owning pointers, so early returns release them.
 */
#include "audio/alsa_pcm.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace korrin::audio {
namespace {

constexpr unsigned kRate = 11025;
// At 11025 frames per second this asks ALSA for about 5512 frames of buffer.
constexpr unsigned kLatencyMicroseconds = 500000;

// The library prints nothing; ALSA would otherwise report every failed open on standard error.
void silentAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                     const char* /*format*/, ...) {}

// ALSA's error handler is global to the process, so it is installed once, even when several
// threads open devices together.
void silenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(silentAlsaError); });
}

struct ErrorMapping {
  int alsaError;
  std::int32_t result;
};
// ALSA returns negated errno values, hence the minus signs; a code not listed here becomes
// kWaveError.
constexpr std::array<ErrorMapping, 6> kOpenErrors{{
    {-ENOENT, kNoWaveDevice},
    {-ENODEV, kNoWaveDevice},
    {-ENXIO, kNoWaveDevice},
    {-EBUSY, kWaveAllocated},
    {-EAGAIN, kWaveAllocated},
    {-ENOMEM, kWaveNoMemory},
}};

std::int32_t openResult(int alsaError) {
  const auto* found =
      std::find_if(kOpenErrors.begin(), kOpenErrors.end(),
                   [alsaError](const ErrorMapping& m) { return m.alsaError == alsaError; });
  return found == kOpenErrors.end() ? kWaveError : found->result;
}

struct HintsFree {
  void operator()(void** hints) const { snd_device_name_free_hint(hints); }
};

struct TextFree {
  void operator()(char* text) const { std::free(text); }
};
using HintText = std::unique_ptr<char, TextFree>;

bool serves(void* hint, snd_pcm_stream_t direction) {
  const HintText io(snd_device_name_get_hint(hint, "IOID"));
  // ALSA gives no IOID for a PCM that works in both directions, so a missing one counts as a
  // match.
  if (!io) {
    return true;
  }
  const char* wanted = direction == SND_PCM_STREAM_CAPTURE ? "Input" : "Output";
  return std::strcmp(io.get(), wanted) == 0;
}

// The name of the n-th PCM serving `direction`; false when there are fewer.
bool hintedPcm(std::int32_t device, snd_pcm_stream_t direction, std::string& name) {
  void** raw = nullptr;
  if (snd_device_name_hint(-1, "pcm", &raw) != 0 || raw == nullptr) {
    return false;
  }
  const std::unique_ptr<void*, HintsFree> hints(raw);
  std::int32_t index = 0;
  for (void** hint = raw; *hint != nullptr; ++hint) {
    if (!serves(*hint, direction)) {
      continue;
    }
    // Only PCMs serving the direction advance the index. With hints Output, both, Input, capture
    // device 1 skips the first, counts the second as 0 and picks the third.
    if (index++ == device) {
      const HintText text(snd_device_name_get_hint(*hint, "NAME"));
      if (text) {
        name = text.get();
        return true;
      }
    }
  }
  return false;
}

// Whether the machine has any sound device for `direction`: its default PCM opens, or is only
// busy.
bool defaultPcmExists(snd_pcm_stream_t direction) {
  snd_pcm_t* raw = nullptr;
  const int opened = snd_pcm_open(&raw, "default", direction, SND_PCM_NONBLOCK);
  if (opened < 0) {
    return openResult(opened) != kNoWaveDevice;
  }
  snd_pcm_close(raw);
  return true;
}

} // namespace

std::int32_t openPcm(std::int32_t device, snd_pcm_stream_t direction, PcmHandle& pcm) {
  silenceAlsa();
  std::string name = "default";
  if (device != kDefaultWaveDevice) {
    // A machine without any sound device says so before any device number is looked at.
    if (device < 0 || !hintedPcm(device, direction, name)) {
      return defaultPcmExists(direction) ? kWaveBadDeviceId : kNoWaveDevice;
    }
  }
  snd_pcm_t* raw = nullptr;
  const int opened = snd_pcm_open(&raw, name.c_str(), direction, SND_PCM_NONBLOCK);
  if (opened < 0) {
    return openResult(opened);
  }
  // Owning the PCM from here on closes it when setting the format fails.
  PcmHandle handle(raw);
  if (snd_pcm_set_params(raw, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         kLatencyMicroseconds) < 0) {
    return kWaveBadFormat;
  }
  // A PCM the caller's handle still held is closed here, after the new one has been opened.
  pcm = std::move(handle);
  return kWaveOk;
}

snd_pcm_uframes_t pcmBufferFrames(snd_pcm_t* pcm) {
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_uframes_t period = 0;
  if (snd_pcm_get_params(pcm, &buffer, &period) < 0 || buffer == 0) {
    return 1;
  }
  return buffer;
}

} // namespace korrin::audio
