/*
 * Gives hosts the C entry points for speech coding, differential coding, coder speed tests and a
 * small type byte. Only the speech compression needs the working storage, whose codec it uses; the
 * other calls work without it. Buffers arrive as bare pointers, and the spans built here from the
 * counts are the sole statement of their size, so the caller must provide that much room.
 */
#include "korrin32.h"

#include <span>

#include "audio/audio_type.h"
#include "audio/differential_code.h"
#include "audio/speech_coder.h"
#include "audio/speed_test.h"
#include "audio/working_storage.h"
#include "codec/residual_coder.h"

namespace {

constexpr uint8_t kHighestTypeByte = 2;

// A speed test of `type`: `speech` for the speech types, `raw` for the raw types, -1 otherwise.
int32_t speedOf(int32_t type, int32_t raw, int32_t (*speech)(int32_t), int32_t frames) {
  const korrin::audio::AudioTypeInfo* info =
      korrin::audio::audioTypeInfo(static_cast<int16_t>(type));
  // Type 4, for example, has no entry and is refused; type 5 is raw and gets the fixed figure
  // without any coder being run.
  if (info == nullptr) {
    return KORRIN32_ERR_REFUSED;
  }
  return info->speech ? speech(static_cast<int16_t>(frames)) : raw;
}

} // namespace

extern "C" {

int32_t PMCompressAudioGSM(const uint8_t* samples, int32_t count, uint8_t* frames) {
  // The count is cut to 16 bits before it is checked: 40000 becomes -25536 and yields 0, while
  // 65696 becomes 160 and codes just that many samples.
  const auto samplesToCode = static_cast<int16_t>(count);
  if (samplesToCode <= 0 || samples == nullptr || frames == nullptr) {
    return 0;
  }
  korrin::audio::WorkingStorage* storage = korrin::audio::workingStorage();
  if (storage == nullptr) {
    return KORRIN32_ERR_NOT_STARTED;
  }
  const auto sampleCount = static_cast<std::size_t>(samplesToCode);
  const std::size_t written =
      korrin::audio::encodeSpeech(storage->speechCodec.get(), std::span(samples, sampleCount),
                                  std::span(frames, korrin::audio::speechCodedBytes(sampleCount)));
  return static_cast<int16_t>(written);
}

int32_t CompressAudio(uint8_t* samples, int32_t count, int32_t smooth, uint8_t* coded,
                      int32_t /*unused*/) {
  // A count of 0 passes; a negative one must stop here, since the cast to size_t would make it
  // huge.
  if (samples == nullptr || coded == nullptr || count < 0) {
    return KORRIN32_ERR_REFUSED;
  }
  const auto sampleCount = static_cast<std::size_t>(count);
  return static_cast<int32_t>(korrin::audio::compressDifferential(
      std::span(samples, sampleCount), smooth != 0,
      std::span(coded, korrin::codec::residualCodedCapacity(sampleCount))));
}

int32_t DecompressAudio(const uint8_t* coded, int32_t /*unused*/, uint8_t* samples,
                        int32_t maximum) {
  // Bad arguments answer 0, not an error code, so the caller sees them as no samples decoded.
  if (coded == nullptr || samples == nullptr || maximum <= 0) {
    return 0;
  }
  const auto maximumCount = static_cast<std::size_t>(maximum);
  // A stream that fits ends within the bits of maximum + 1 literals; decoding stops at its end
  // marker and never reads further.
  return static_cast<int32_t>(korrin::audio::decompressDifferential(
      std::span(coded, korrin::codec::residualCodedCapacity(maximumCount + 1)),
      std::span(samples, maximumCount)));
}

int32_t TestAudioCompression(int32_t frames, int32_t type) {
  return speedOf(type, 32000, korrin::audio::speechEncodingSpeed, frames);
}

int32_t TestAudioDecompression(int32_t frames, int32_t type) {
  return speedOf(type, 44100, korrin::audio::speechDecodingSpeed, frames);
}

int32_t MIPTSetAudioType(uint8_t* typeByte, int32_t type) {
  // The range is checked before the cast to a byte, so 258 is refused instead of being stored as
  // 2.
  if (typeByte == nullptr || type < 0 || type > kHighestTypeByte) {
    return KORRIN32_ERR_REFUSED;
  }
  *typeByte = static_cast<uint8_t>(type);
  return 0;
}

// Reading consumes the value: a byte of 2 gives type 2 and is reset to 0, so a second read gives
// 0. A refused byte stays unchanged.
int32_t MIPTGetAudioType(uint8_t* typeByte, int32_t* type) {
  if (typeByte == nullptr || type == nullptr || *typeByte > kHighestTypeByte) {
    return KORRIN32_ERR_REFUSED;
  }
  *type = *typeByte;
  *typeByte = 0;
  return 0;
}

int32_t MIPTacmStreamOpen(int32_t /*unused*/) {
  return 0;
}

// The value is passed on but ignored there, so the answer is 0 for every value.
int32_t MIPTACMChooseFormat(int32_t value) {
  return MIPTacmStreamOpen(value);
}

} // extern "C"
