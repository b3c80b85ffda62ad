#pragma once

#include "korrin32.h"

#include <cstdint>
#include <memory>

#include <alsa/asoundlib.h>

namespace korrin::audio {

/// Results of the wave devices, as the hosts of the library know them.
inline constexpr std::int32_t kWaveOk = 0;
inline constexpr std::int32_t kWaveError = 1;
inline constexpr std::int32_t kWaveBadDeviceId = 2;
inline constexpr std::int32_t kWaveAllocated = 4;
inline constexpr std::int32_t kWaveNoMemory = 7;
inline constexpr std::int32_t kWaveBadFormat = 32;
inline constexpr std::int32_t kNoWaveDevice = KORRIN32_ERR_NO_SOUND_DEVICE;

/// The default device: ALSA's "default" PCM.
inline constexpr std::int32_t kDefaultWaveDevice = -1;

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

/**
 * Opens the PCM that `device` names in the library's sound format (8-bit unsigned mono at
 * 11,025 samples per second), non-blocking. Device -1 is ALSA's "default" PCM; device n >= 0 is
 * the n-th PCM (from 0) of ALSA's device name hints that serves the direction, in ALSA's order.
 * A missing default PCM means there is no sound device (kNoWaveDevice), whatever the number; a
 * number beyond the hints is kWaveBadDeviceId.
 * @return kWaveOk, kNoWaveDevice, kWaveBadDeviceId, kWaveAllocated, kWaveNoMemory,
 *         kWaveBadFormat or kWaveError.
 */
std::int32_t openPcm(std::int32_t device, snd_pcm_stream_t direction, PcmHandle& pcm);

/// The number of frames the PCM's buffer holds, at least 1.
snd_pcm_uframes_t pcmBufferFrames(snd_pcm_t* pcm);

} // namespace korrin::audio
