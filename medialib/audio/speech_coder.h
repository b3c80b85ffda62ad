#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

#include <gsm.h>

namespace korrin::audio {

struct SpeechCodecDeleter {
  void operator()(gsm codec) const { gsm_destroy(codec); }
};
/// A GSM 06.10 codec state, destroyed with its owner.
using SpeechCodec = std::unique_ptr<std::remove_pointer_t<gsm>, SpeechCodecDeleter>;

/// Bytes of speech frames that code `samples` samples: 33 per started frame of 160.
std::size_t speechCodedBytes(std::size_t samples);
/// Samples that `bytes` bytes of speech frames decode to: 160 per started frame of 33.
std::size_t speechDecodedSamples(std::size_t bytes);

/**
 * Codes 8-bit samples as GSM 06.10 frames with `codec`, carrying its state from call to call.
 * A last frame with fewer than 160 samples is filled up with 16-bit silence.
 * @param frames receives speechCodedBytes(samples.size()) bytes.
 * @return the number of bytes written.
 */
std::size_t encodeSpeech(gsm codec, std::span<const std::uint8_t> samples,
                         std::span<std::uint8_t> frames);

/**
 * Decodes GSM 06.10 frames into 16-bit samples. A frame the codec rejects (no signature) or a
 * last frame cut short decodes to silence.
 * @param samples receives speechDecodedSamples(frames.size()) samples.
 */
void decodeSpeech16(gsm codec, std::span<const std::uint8_t> frames,
                    std::span<std::int16_t> samples);

/// decodeSpeech16, converted to 8-bit samples.
void decodeSpeech(gsm codec, std::span<const std::uint8_t> frames, std::span<std::uint8_t> samples);

} // namespace korrin::audio
