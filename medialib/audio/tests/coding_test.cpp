/*
 * Checks the sound conversions on buffers in memory, without starting the engine or opening a
 * sound device. Inputs are worked rows, fixed patterns or sine tones, and lossy results are held
 * to a largest allowed difference instead of equality. The down-sampling tests check the returned
 * count together with the bytes written. The speech test leaves the process: it writes its coded
 * frames to a temporary file, has the untoast program decode them and compares that output with
 * its own decoding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/companding.h"
#include "audio/resampler.h"
#include "audio/speech_coder.h"
#include "codec/residual_coder.h"
#include "korrin32.h"

namespace {

using korrin::audio::SpeechCodec;

// A tone around silence: `hertz` at 11,025 samples per second with amplitude `level`.
std::vector<std::uint8_t> tone(std::size_t count, double hertz, double level) {
  std::vector<std::uint8_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The cast drops the fraction and does not limit the value, so `level` has to stay below 128.
    // With level 100 the samples run from 28 to 228 around the silent 128.
    samples[i] =
        static_cast<std::uint8_t>(128.0 + level * std::sin(2.0 * 3.14159265358979 * hertz *
                                                           static_cast<double>(i) / 11025.0));
  }
  return samples;
}

// Compares only the length both vectors share, so a caller that cares about the count has to check
// it separately. The bytes are widened to int before the subtraction, so 3 against 200 counts as
// 197 and does not wrap.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int largest = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    largest = std::max(largest, std::abs(a[i] - b[i]));
  }
  return largest;
}

TEST(Companding, ExpansionTableHasTheLibrarysLevels) {
  // Codes below 0x80 hold the negative half and the others the positive half, both running from
  // the loudest level towards 0. Codes 0x7F and 0xFF both mean 0.
  const std::array<std::pair<std::uint8_t, int>, 9> rows{{{0x00, -32256},
                                                          {0x01, -31228},
                                                          {0x02, -30200},
                                                          {0x10, -16062},
                                                          {0x7E, -8},
                                                          {0x7F, 0},
                                                          {0x80, 32256},
                                                          {0x81, 31228},
                                                          {0xFF, 0}}};
  for (const auto& [code, level] : rows) {
    EXPECT_EQ(korrin::audio::expandCode(code), level) << "code " << int{code};
  }
}

TEST(Companding, EightBitSamplesReachTheCodecAtTheLibrarysLevels) {
  // The levels are not plain scaling by 256: sample 64 gives -16062, the level of code 0x10, where
  // (64 - 128) x 256 would be -16384. Silence, 128, arrives as 120 and not as 0.
  const std::array<std::pair<std::uint8_t, int>, 7> rows{
      {{0, -32256}, {64, -16062}, {127, -132}, {128, 120}, {129, 373}, {192, 16833}, {255, 32256}}};
  for (const auto& [sample, level] : rows) {
    EXPECT_EQ(korrin::audio::sample8To16(sample), level) << "sample " << int{sample};
  }
}

TEST(Companding, CompressingALevelGivesItsCodeBackAndEightBitSamplesSurvive) {
  for (int code = 0; code < 256; ++code) {
    const auto level = korrin::audio::expandCode(static_cast<std::uint8_t>(code));
    // Compares levels and not codes, because 0x7F and 0xFF share level 0 and compression can give
    // back only one of them.
    EXPECT_EQ(korrin::audio::expandCode(korrin::audio::compressSample(level)), level);
  }
  // Through the codec's 16-bit samples and back, 8-bit samples stay within the top level's
  // step (126 x 256 comes back as 254 or 2).
  for (int sample = 0; sample < 256; ++sample) {
    const auto wide = korrin::audio::sample8To16(static_cast<std::uint8_t>(sample));
    EXPECT_NEAR(korrin::audio::sample16To8(wide), sample, 2) << sample;
  }
  EXPECT_EQ(korrin::audio::sample16To8(0), 128);
}

TEST(DownSample, RejectsCountsThatDoNotShrink) {
  std::vector<std::uint8_t> source(100, 1);
  std::vector<std::uint8_t> destination(100);
  // Equal counts are refused as well, so sound that keeps its rate has to be copied by the caller.
  EXPECT_EQ(PMAudioDownSample(source.data(), destination.data(), 100, 100), -1);
  EXPECT_EQ(PMAudioDownSample(source.data(), destination.data(), 100, 0), -1);
  EXPECT_EQ(PMAudioDownSample(source.data(), destination.data(), 50, 80), -1);
}

TEST(DownSample, KeepsFirstAndLastSamplesAndWritesExactlyTheDestinationCount) {
  const std::array<std::pair<int, int>, 5> rates{
      {{11025, 8000}, {11025, 5600}, {11025, 4000}, {11025, 5512}, {3675, 3520}}};
  for (const auto& [n, m] : rates) {
    std::vector<std::uint8_t> source(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < source.size(); ++i) {
      // Neighbours differ by 7 modulo 256, so taking the sample next to the right one shows. With
      // 11025 samples the first is 3 and the last is 11024 x 7 + 3 = 77171, stored as 115.
      source[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // One guard byte behind the destination catches a write past its end.
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(m) + 1, 0xA5);
    EXPECT_EQ(PMAudioDownSample(source.data(), destination.data(), n, m), m) << n << " to " << m;
    EXPECT_EQ(destination.front(), source.front());
    EXPECT_EQ(destination[static_cast<std::size_t>(m) - 1], source.back());
    EXPECT_EQ(destination.back(), 0xA5) << "wrote past " << m << " samples";
  }
}

TEST(DownSample, ASingleDestinationSampleIsTheFirstSourceSample) {
  const std::vector<std::uint8_t> source{10, 20, 30};
  std::vector<std::uint8_t> destination{0xA5, 0xA5}; // the second byte guards the first
  // With one output the rules for the first and the last sample cannot both hold, and the first
  // one wins.
  EXPECT_EQ(PMAudioDownSample(source.data(), destination.data(), 3, 1), 1);
  EXPECT_EQ(destination, (std::vector<std::uint8_t>{10, 0xA5}));
}

TEST(DownSample, UsesTheSameWeightForEverySample) {
  // 11025 / 8000: f = 0.378125; the second output is (1 - f) x src[0] + f x src[1], truncated.
  std::vector<std::uint8_t> source(11025, 0);
  source[1] = 200;
  source[2] = 100;
  std::vector<std::uint8_t> destination(8000);
  ASSERT_EQ(PMAudioDownSample(source.data(), destination.data(), 11025, 8000), 8000);
  // 0.378125 x 200 is 75.625, stored as 75.
  EXPECT_EQ(destination[1], static_cast<std::uint8_t>(0.378125 * 200));
  // 124.375 + 37.8125 is 162.1875, stored as 162. A weight that followed the exact position 2 x
  // 1.378125 = 2.75625 would mix src[2] and src[3] and give 24 instead.
  EXPECT_EQ(destination[2], static_cast<std::uint8_t>(0.621875 * 200 + 0.378125 * 100));
}

TEST(UpSample, StretchingBackADownsampledToneStaysCloseToIt) {
  // At 20 Hz and amplitude 100 the tone moves by at most about 1.14 per sample, so the bound of 6
  // below allows a shift of roughly five samples.
  const auto original = tone(11025, 20.0, 100.0);
  for (const std::size_t count : {std::size_t{8000}, std::size_t{5512}, std::size_t{4000}}) {
    std::vector<std::uint8_t> shrunk(count);
    korrin::audio::downSample(original, shrunk);
    std::vector<std::uint8_t> stretched(11025);
    korrin::audio::upSample(shrunk, stretched);
    EXPECT_LE(largestDifference(original, stretched), 6) << count;
    EXPECT_EQ(stretched.back(), shrunk.back());
  }
}

TEST(UpSample, NeverReadsPastTheSource) {
  // The source sits at the end of its allocation, so ASan sees any read behind it.
  for (const std::size_t count : {std::size_t{8000}, std::size_t{4000}, std::size_t{3520}}) {
    const std::vector<std::uint8_t> source(count, 77); // allocated to exactly `count` bytes
    // 3520 samples stretch to 3675, a third of a second, and the other counts to a full second of
    // 11025.
    std::vector<std::uint8_t> stretched(count == 3520 ? 3675 : 11025);
    korrin::audio::upSample(source, stretched);
    // Mixing 77 with 77 can lose a fraction and end at 76, so 77 itself is not demanded.
    EXPECT_TRUE(std::all_of(stretched.begin(), stretched.end(), [](auto s) { return s >= 76; }));
  }
}

TEST(DifferentialCode, CodesTheWorkedExample) {
  std::vector<std::uint8_t> samples{128, 200};
  std::vector<std::uint8_t> coded(korrin::codec::residualCodedCapacity(2));
  const int length = CompressAudio(samples.data(), 2, 0, coded.data(), 0);
  // CompressAudio replaces the samples with their step codes, so a caller that still needs the
  // sound must keep a copy.
  EXPECT_EQ(samples, (std::vector<std::uint8_t>{134, 133}));
  std::vector<std::uint8_t> decoded(2);
  ASSERT_GT(length, 0);
  EXPECT_EQ(DecompressAudio(coded.data(), 0, decoded.data(), 2), 2);
  // The steps are coarse: 134 brings the first sample to 128, and 133 then leads to 192, not to
  // the original 200.
  EXPECT_EQ(decoded, (std::vector<std::uint8_t>{128, 192}));
}

TEST(DifferentialCode, SilenceBecomesZeroStepsThatCodeToAFewBytes) {
  std::vector<std::uint8_t> samples(1000, 128);
  std::vector<std::uint8_t> coded(korrin::codec::residualCodedCapacity(samples.size()));
  const int length = CompressAudio(samples.data(), 1000, 0, coded.data(), 0);
  EXPECT_EQ(samples[0], 134) << "the first sample climbs from level 0 by 32";
  // Code 128 means no change, so after the first climb the whole second part is one repeated code,
  // which the residual coder packs tightly.
  EXPECT_TRUE(std::all_of(samples.begin() + 1, samples.end(), [](auto c) { return c == 128; }));
  EXPECT_LT(length, 20);
}

TEST(DifferentialCode, ToneRoundTripFollowsTheSignal) {
  for (const int smooth : {0, 1}) {
    const auto original = tone(4000, 100.0, 90.0);
    // The copy is what gets overwritten with codes; `original` stays intact for the comparison.
    auto samples = original;
    std::vector<std::uint8_t> coded(korrin::codec::residualCodedCapacity(samples.size()));
    CompressAudio(samples.data(), 4000, smooth, coded.data(), 0);
    std::vector<std::uint8_t> decoded(4000);
    ASSERT_EQ(DecompressAudio(coded.data(), 0, decoded.data(), 4000), 4000);
    // After the climb from level 0 the decoded sound stays within a few steps of the tone.
    const std::vector<std::uint8_t> settledOriginal(original.begin() + 10, original.end());
    const std::vector<std::uint8_t> settledDecoded(decoded.begin() + 10, decoded.end());
    EXPECT_LE(largestDifference(settledOriginal, settledDecoded), 12) << "smooth " << smooth;
  }
}

TEST(DifferentialCode, DecodingLimitsSamplesAndRejectsTooLongStreams) {
  // Steps of +64 (code 135) run the sum far above 255; the samples stay at 255.
  std::vector<std::uint8_t> codes(20, 135);
  std::vector<std::uint8_t> coded(korrin::codec::residualCodedCapacity(codes.size()));
  // Goes around CompressAudio so that the test picks the steps itself.
  korrin::codec::encodeResiduals(codes, coded);
  std::vector<std::uint8_t> decoded(20);
  ASSERT_EQ(DecompressAudio(coded.data(), 0, decoded.data(), 20), 20);
  EXPECT_TRUE(std::all_of(decoded.begin() + 1, decoded.end(), [](auto s) { return s == 255; }));
  // Twenty coded samples do not fit into 19, and the answer is 0, not a shortened count.
  std::vector<std::uint8_t> tooSmall(19, 7);
  EXPECT_EQ(DecompressAudio(coded.data(), 0, tooSmall.data(), 19), 0);
}

TEST(TypeBytes, SetAndTakeOnlyTypesZeroToTwo) {
  std::uint8_t byte = 9;
  EXPECT_EQ(MIPTSetAudioType(&byte, 3), -1);
  EXPECT_EQ(byte, 9);
  EXPECT_EQ(MIPTSetAudioType(&byte, 2), 0);
  std::int32_t type = -5;
  // Taking the type also clears the byte: 2 moves into `type` and 0 stays behind. Refused calls
  // leave the byte alone, as 9 and 3 show.
  EXPECT_EQ(MIPTGetAudioType(&byte, &type), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(byte, 0);
  byte = 3;
  EXPECT_EQ(MIPTGetAudioType(&byte, &type), -1);
  EXPECT_EQ(byte, 3);
  EXPECT_EQ(MIPTacmStreamOpen(0), 0);
  EXPECT_EQ(MIPTACMChooseFormat(0), 0);
}

TEST(SpeedTests, AnswerFixedRatesForRawTypesAndMeasureSpeech) {
  EXPECT_EQ(TestAudioCompression(10, 7), 32000);
  EXPECT_EQ(TestAudioDecompression(10, 5), 44100);
  EXPECT_EQ(TestAudioCompression(10, 4), -1);
  EXPECT_EQ(TestAudioDecompression(10, 9), -1);
  // Speech types are really timed, so the result depends on the machine and only its sign can be
  // checked.
  EXPECT_GT(TestAudioCompression(20, 0), 0);
  EXPECT_GT(TestAudioDecompression(20, 3), 0);
}

TEST(SpeechCoder, FramesAreDecodedByLibgsmsOwnToolToTheLibrarysSamples) {
  const auto sound = tone(1600, 300.0, 80.0);
  const SpeechCodec encoder(gsm_create());
  std::vector<std::uint8_t> frames(korrin::audio::speechCodedBytes(sound.size()));
  // 1600 samples are 10 frames of 160, and each frame codes to 33 bytes, which makes 330.
  ASSERT_EQ(korrin::audio::encodeSpeech(encoder.get(), sound, frames), 330U);
  for (std::size_t f = 0; f < frames.size(); f += 33) {
    EXPECT_EQ(frames[f] >> 4, 0xD) << "frame signature";
  }

  // The process number keeps test processes that run side by side from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("korrin-speech-" + std::to_string(getpid()) + ".gsm");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // untoast opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(frames.data()),
             static_cast<std::streamsize>(frames.size()));
  const std::string command = "untoast -l -c '" + path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Larger than the expected 1600, so surplus output would show up in the count. A missing untoast
  // also shows there, since popen only starts the shell.
  std::vector<std::int16_t> theirs(2000);
  const std::size_t read = fread(theirs.data(), sizeof(std::int16_t), theirs.size(), pipe);
  pclose(pipe);
  std::filesystem::remove(path);
  ASSERT_EQ(read, 1600U);
  theirs.resize(read);

  // GSM decoding carries state from frame to frame, so only a fresh decoder that gets the frames
  // from the first one on can match untoast.
  const SpeechCodec decoder(gsm_create());
  std::vector<std::int16_t> ours(1600);
  korrin::audio::decodeSpeech16(decoder.get(), frames, ours);
  EXPECT_EQ(ours, theirs);
}

} // namespace
