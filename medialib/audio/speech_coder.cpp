/*
 * Converts between 8-bit or 16-bit samples and GSM frames, where 160 samples correspond to 33
 * bytes. Encoding widens each block of samples and passes it to the codec; both decoders share one
 * frame loop and differ only in how they store its output. The codec state carries over between
 * frames, so they must be processed in stream order, and output spans must have room for whole
 * frames.
 */
#include "audio/speech_coder.h"

#include <algorithm>
#include <array>

#include "audio/audio_type.h"
#include "audio/companding.h"

namespace korrin::audio {
namespace {

using SpeechFrame = std::array<gsm_byte, kSpeechFrameBytes>;
using SignalFrame = std::array<gsm_signal, kSpeechFrameSamples>;

// Rounds up without a special case for zero: 161 samples give (161 + 159) / 160 = 2 frames, and 0
// samples give 0.
std::size_t startedUnits(std::size_t count, std::size_t unit) {
  return (count + unit - 1) / unit;
}

// Decodes one frame of up to 33 bytes; a short or rejected frame gives silence.
void decodeFrame(gsm codec, std::span<const std::uint8_t> bytes, SignalFrame& signal) {
  SpeechFrame frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  // The size test comes first, so a short frame never reaches the codec. The fill is needed
  // because the caller reuses `signal`, which still holds the previous frame.
  if (bytes.size() < frame.size() || gsm_decode(codec, frame.data(), signal.data()) != 0) {
    signal.fill(0);
  }
}

// Decodes frame after frame and hands each one's samples with their offset to `use`.
template <typename Use>
void forEachDecodedFrame(gsm codec, std::span<const std::uint8_t> frames, Use use) {
  // For 40 bytes the loop runs at offsets 0 and 33; the second frame has only 7 bytes and becomes
  // silence at samples 160 to 319.
  SignalFrame signal{};
  for (std::size_t first = 0, out = 0; first < frames.size();
       first += kSpeechFrameBytes, out += kSpeechFrameSamples) {
    decodeFrame(codec, frames.subspan(first, std::min(kSpeechFrameBytes, frames.size() - first)),
                signal);
    use(out, signal);
  }
}

} // namespace

std::size_t speechCodedBytes(std::size_t samples) {
  return startedUnits(samples, kSpeechFrameSamples) * kSpeechFrameBytes;
}

std::size_t speechDecodedSamples(std::size_t bytes) {
  return startedUnits(bytes, kSpeechFrameBytes) * kSpeechFrameSamples;
}

std::size_t encodeSpeech(gsm codec, std::span<const std::uint8_t> samples,
                         std::span<std::uint8_t> frames) {
  std::size_t written = 0;
  for (std::size_t first = 0; first < samples.size(); first += kSpeechFrameSamples) {
    // Zeroed anew on each pass, which provides the padding: 200 samples make a full frame, then
    // one of 40 samples and 120 zeros.
    SignalFrame signal{};
    const auto part = samples.subspan(first, std::min(kSpeechFrameSamples, samples.size() - first));
    std::transform(part.begin(), part.end(), signal.begin(), sample8To16);
    gsm_encode(codec, signal.data(), frames.subspan(written, kSpeechFrameBytes).data());
    written += kSpeechFrameBytes;
  }
  return written;
}

void decodeSpeech16(gsm codec, std::span<const std::uint8_t> frames,
                    std::span<std::int16_t> samples) {
  forEachDecodedFrame(codec, frames, [samples](std::size_t out, const SignalFrame& signal) {
    std::copy(signal.begin(), signal.end(), samples.subspan(out, kSpeechFrameSamples).begin());
  });
}

void decodeSpeech(gsm codec, std::span<const std::uint8_t> frames,
                  std::span<std::uint8_t> samples) {
  // Silence from a rejected frame goes through sample16To8 too, like decoded sound.
  forEachDecodedFrame(codec, frames, [samples](std::size_t out, const SignalFrame& signal) {
    std::transform(signal.begin(), signal.end(), samples.subspan(out, kSpeechFrameSamples).begin(),
                   sample16To8);
  });
}

} // namespace korrin::audio
