#include "audio/speed_test.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include <gsm.h>

#include "audio/audio_type.h"
#include "audio/speech_coder.h"

namespace korrin::audio {
namespace {

// Times `frames` calls of `code` on a fresh codec state and answers the samples per second.
// Time is measured in microseconds, so that a run shorter than a millisecond still has a rate.
template <typename Code> std::int32_t samplesPerSecond(std::int32_t frames, Code code) {
  const SpeechCodec codec(gsm_create());
  if (!codec || frames <= 0) {
    return 0;
  }
  const auto begin = std::chrono::steady_clock::now();
  for (std::int32_t i = 0; i < frames; ++i) {
    code(codec.get());
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begin);
  const double rate = static_cast<double>(frames) * kSpeechFrameSamples * 1e6 /
                      static_cast<double>(std::max<std::int64_t>(elapsed.count(), 1));
  return static_cast<std::int32_t>(
      std::min(rate, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

std::int32_t speechEncodingSpeed(std::int32_t frames) {
  std::array<gsm_signal, kSpeechFrameSamples> signal{};
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = static_cast<gsm_signal>(100 * static_cast<int>(i) - 8000);
  }
  std::array<gsm_byte, kSpeechFrameBytes> frame{};
  return samplesPerSecond(frames,
                          [&](gsm codec) { gsm_encode(codec, signal.data(), frame.data()); });
}

std::int32_t speechDecodingSpeed(std::int32_t frames) {
  std::array<gsm_byte, kSpeechFrameBytes> frame{};
  std::array<gsm_signal, kSpeechFrameSamples> signal{};
  return samplesPerSecond(frames,
                          [&](gsm codec) { gsm_decode(codec, frame.data(), signal.data()); });
}

} // namespace korrin::audio
