#include "korrin32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kDecodedBytes = 57600;

// The buffer sizes the header documents, per size mode (0, 1, 2).
struct ModeSizes {
  std::size_t width;
  std::size_t height;
  std::size_t planar;
  std::size_t output;
  std::size_t compressed;
};
constexpr ModeSizes kModeSizes[] = {
    {160, 120, 5400, 6756, 4 + 14400},
    {80, 60, 5400, 6756, 4 + 14400},
    {160, 120, 21600, 27006, 4 + 27002},
};

std::size_t sourceBytes(std::int32_t sizeMode, bool colour) {
  const ModeSizes& sizes = kModeSizes[sizeMode];
  return sizes.width * sizes.height * (colour ? 3 : 1);
}

// An encoder and a decoder, each with its own reference, and every buffer exactly as large as
// documented so that the sanitizer build catches any access beyond.
class VideoLink {
public:
  VideoLink(std::int32_t sizeMode, bool colour)
      : sizeMode_(sizeMode), colour_(colour), encoderReference_(kModeSizes[sizeMode].planar),
        decoderReference_(kModeSizes[sizeMode].planar),
        work_(std::max(sourceBytes(sizeMode, colour), kModeSizes[sizeMode].planar)),
        output_(kModeSizes[sizeMode].output) {}

  Bytes compress(const Bytes& source, bool intra, std::int32_t quality) {
    EXPECT_EQ(source.size(), sourceBytes(sizeMode_, colour_));
    const std::int32_t flags = MakeCompressFlags(intra, colour_, sizeMode_, quality);
    const std::int32_t length =
        CompressVideo(source.data(), encoderReference_.data(), work_.data(), output_.data(), flags);
    EXPECT_GT(length, 4);
    EXPECT_LE(static_cast<std::size_t>(length), output_.size());
    return {output_.begin(), output_.begin() + length};
  }

  Bytes decompress(const Bytes& frame, std::uint8_t fill = 0xEE) {
    Bytes compressed(kModeSizes[sizeMode_].compressed, fill);
    std::copy_n(frame.begin(), std::min(frame.size(), compressed.size()), compressed.begin());
    Bytes image(kDecodedBytes);
    std::int32_t flags = -1;
    EXPECT_EQ(DecompressVideo(compressed.data(), image.data(), decoderReference_.data(), &flags),
              static_cast<std::int32_t>(kDecodedBytes));
    EXPECT_EQ(flags, frame[0] | frame[1] << 8 | frame[2] << 16 | frame[3] << 24);
    return image;
  }

  Bytes transmit(const Bytes& source, bool intra, std::int32_t quality) {
    return decompress(compress(source, intra, quality));
  }

  bool referencesAgree() const { return encoderReference_ == decoderReference_; }

private:
  std::int32_t sizeMode_;
  bool colour_;
  Bytes encoderReference_;
  Bytes decoderReference_;
  Bytes work_;
  Bytes output_;
};

// A frame with a smooth background and a block that moves with `t`.
Bytes movingFrame(std::int32_t sizeMode, bool colour, int t) {
  const ModeSizes& sizes = kModeSizes[sizeMode];
  const std::size_t bytesPerPixel = colour ? 3 : 1;
  Bytes frame(sourceBytes(sizeMode, colour));
  for (std::size_t row = 0; row < sizes.height; ++row) {
    for (std::size_t column = 0; column < sizes.width; ++column) {
      const bool inBlock = column / 16 == static_cast<std::size_t>(t) && row / 16 == 2;
      for (std::size_t c = 0; c < bytesPerPixel; ++c) {
        frame[(row * sizes.width + column) * bytesPerPixel + c] =
            static_cast<std::uint8_t>(inBlock ? 250 - 60 * c : 30 + row / 2 + column / 3 + 25 * c);
      }
    }
  }
  return frame;
}

TEST(VideoCodec, MakeCompressFlagsPacksTheLowBitsOfEachField) {
  struct Case {
    std::int32_t intra, colour, sizeMode, quality, word;
  };
  for (const Case& c : {Case{1, 1, 2, 3, 59}, Case{0, 0, 0, 0, 0}, Case{-5, 0, 1, 2, 38},
                        Case{0, 7, 7, 6, 30}, Case{0, 0, -1, -1, 15}}) {
    EXPECT_EQ(MakeCompressFlags(c.intra, c.colour, c.sizeMode, c.quality), c.word);
  }
}

struct Sequence {
  std::int32_t quality;
  std::int32_t sizeMode;
  bool colour;
};

void PrintTo(const Sequence& s, std::ostream* out) {
  *out << "quality " << s.quality << " size mode " << s.sizeMode
       << (s.colour ? " colour" : " grey");
}

class VideoSequence : public testing::TestWithParam<Sequence> {};

TEST_P(VideoSequence, IntraThenInterFramesKeepBothReferencesIdentical) {
  const auto [quality, sizeMode, colour] = GetParam();
  VideoLink link(sizeMode, colour);
  for (int t = 0; t < 5; ++t) {
    link.transmit(movingFrame(sizeMode, colour, t), t == 0, quality);
    ASSERT_TRUE(link.referencesAgree()) << "frame " << t;
  }
}

// An inter frame of an unchanged picture sends no change: it decodes to the image of the intra
// frame before it and codes in under 1 % of its residual bytes (long repeats of 128 and 0).
TEST_P(VideoSequence, UnchangedInterFrameDecodesToThePreviousImage) {
  const auto [quality, sizeMode, colour] = GetParam();
  VideoLink link(sizeMode, colour);
  const Bytes source = movingFrame(sizeMode, colour, 3);
  const Bytes intraImage = link.transmit(source, true, quality);
  const Bytes inter = link.compress(source, false, quality);
  EXPECT_LT(inter.size(), kModeSizes[sizeMode].planar / 100);
  EXPECT_EQ(link.decompress(inter), intraImage);
  EXPECT_TRUE(link.referencesAgree());
}

// The decoded image keeps the source's row order: a gradient comes back close to itself (the
// softening, the quantisation and, at 80 x 60, the scaling cost a few levels).
TEST_P(VideoSequence, DecodedGradientStaysCloseToTheSource) {
  const auto [quality, sizeMode, colour] = GetParam();
  const ModeSizes& sizes = kModeSizes[sizeMode];
  const std::size_t bytesPerPixel = colour ? 3 : 1;
  const std::size_t scale = sizes.width == 80 ? 2 : 1;
  Bytes source(sourceBytes(sizeMode, colour));
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::size_t pixel = i / bytesPerPixel;
    source[i] =
        static_cast<std::uint8_t>(40 + scale * (pixel / sizes.width + pixel % sizes.width) / 2);
  }
  VideoLink link(sizeMode, colour);
  const Bytes image = link.transmit(source, true, quality);
  const int tolerance = 6 + (1 << (quality + 1));
  for (std::size_t row = 0; row < 120; ++row) {
    for (std::size_t column = 0; column < 160; ++column) {
      const int expected = static_cast<int>(40 + (row + column) / 2);
      for (std::size_t c = 0; c < 3; ++c) {
        ASSERT_LE(std::abs(image[(row * 160 + column) * 3 + c] - expected), tolerance)
            << "row " << row << " column " << column;
      }
    }
  }
}

// Cut or damaged frames decode inside their buffers into some image, and a following intra frame
// brings both sides back together.
TEST_P(VideoSequence, DamagedFramesStayInsideTheirBuffers) {
  const auto [quality, sizeMode, colour] = GetParam();
  VideoLink link(sizeMode, colour);
  const Bytes intra = link.compress(movingFrame(sizeMode, colour, 1), true, quality);
  std::mt19937 random(static_cast<std::mt19937::result_type>(quality * 7 + sizeMode));
  for (int trial = 0; trial < 8; ++trial) {
    Bytes damaged = intra;
    damaged.resize(4 + random() % (intra.size() - 4));
    for (std::size_t i = 4; i < damaged.size(); i += 1 + random() % 5) {
      damaged[i] = static_cast<std::uint8_t>(random());
    }
    link.decompress(damaged, static_cast<std::uint8_t>(random()));
  }
  link.transmit(movingFrame(sizeMode, colour, 2), true, quality);
  EXPECT_TRUE(link.referencesAgree());
}

std::vector<Sequence> allSequences() {
  std::vector<Sequence> sequences;
  for (std::int32_t quality = 0; quality < 4; ++quality) {
    for (std::int32_t sizeMode = 0; sizeMode < 3; ++sizeMode) {
      for (const bool colour : {false, true}) {
        sequences.push_back({quality, sizeMode, colour});
      }
    }
  }
  return sequences;
}

INSTANTIATE_TEST_SUITE_P(QualitiesAndSizes, VideoSequence, testing::ValuesIn(allSequences()));

struct UniformFrame {
  const char* name;
  std::int32_t sizeMode;
  std::int32_t quality;
  Bytes pixel;   // the source pixel: blue, green, red, or one grey byte
  Bytes decoded; // every decoded pixel: blue, green, red
};

void PrintTo(const UniformFrame& frame, std::ostream* out) {
  *out << frame.name;
}

class VideoUniformFrame : public testing::TestWithParam<UniformFrame> {};

TEST_P(VideoUniformFrame, DecodesToOneColour) {
  const UniformFrame& frame = GetParam();
  const bool colour = frame.pixel.size() == 3;
  Bytes source;
  for (std::size_t i = 0; i < sourceBytes(frame.sizeMode, colour); i += frame.pixel.size()) {
    source.insert(source.end(), frame.pixel.begin(), frame.pixel.end());
  }
  VideoLink link(frame.sizeMode, colour);
  const Bytes image = link.transmit(source, true, frame.quality);
  for (std::size_t i = 0; i < image.size(); i += 3) {
    ASSERT_EQ(Bytes(image.begin() + static_cast<std::ptrdiff_t>(i),
                    image.begin() + static_cast<std::ptrdiff_t>(i + 3)),
              frame.decoded)
        << "pixel " << i / 3;
  }
}

// Luma of (40, 80, 160) is (30 x 160 + 60 x 80 + 10 x 40) / 100 = 100, V = 158, U = 98; the
// planar converter gives back blue 100 - 60, green 100 - 60 / 6 + 60 / 8 rounded down, red 160.
INSTANTIATE_TEST_SUITE_P(
    Frames, VideoUniformFrame,
    testing::Values(UniformFrame{"GreyQuality3KeepsFourBits", 2, 3, {200}, {192, 192, 192}},
                    UniformFrame{"WhiteQuality3DecodesTo240", 2, 3, {255}, {240, 240, 240}},
                    UniformFrame{"WhiteQuality0", 1, 0, {255}, {254, 254, 254}},
                    UniformFrame{"ColourReduced", 0, 0, {40, 80, 160}, {40, 98, 160}},
                    UniformFrame{"ColourSmall", 1, 0, {40, 80, 160}, {40, 98, 160}},
                    UniformFrame{"ColourFull", 2, 0, {40, 80, 160}, {40, 98, 160}}),
    [](const testing::TestParamInfo<UniformFrame>& param) {
      return std::string(param.param.name);
    });

// An 80 x 60 grey frame of 200 at quality 3: the residual is 140 (12 against 0), then 5,399 bytes
// of 128, coded as the literal 140, the value 128, twenty repeats of 260 each followed by 128, a
// repeat of 178 and the end marker: 293 bits, 37 bytes.
TEST(VideoCodec, CodesAUniformGreyFrameBitExactly) {
  VideoLink link(1, false);
  const Bytes frame = link.compress(Bytes(80 * 60, 200), true, 3);
  ASSERT_EQ(frame.size(), 4u + 37u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 7),
            (Bytes{0x27, 0x00, 0x00, 0x00, 0x33, 0xD2, 0x7F}));
}

TEST(VideoCodec, SizeModeThreeWritesOnlyTheFlagsWord) {
  const std::int32_t flags = MakeCompressFlags(1, 1, 3, 0) | 0x4000;
  Bytes output(4 + 8, 0xEE);
  EXPECT_EQ(CompressVideo(nullptr, nullptr, nullptr, output.data(), flags), 0);
  EXPECT_EQ(output,
            (Bytes{0x3C, 0x40, 0x00, 0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

  Bytes image(kDecodedBytes, 0xEE);
  std::int32_t decodedFlags = 0;
  EXPECT_EQ(DecompressVideo(output.data(), image.data(), nullptr, &decodedFlags), 0);
  EXPECT_EQ(decodedFlags, flags);
  EXPECT_EQ(image, Bytes(kDecodedBytes, 0xEE));
}

// Bits 6-31 travel in the frame unchanged and change nothing in the coding.
TEST(VideoCodec, UnknownFlagBitsAreCarriedAndIgnored) {
  VideoLink plain(2, true);
  const Bytes source = movingFrame(2, true, 4);
  std::vector<std::uint8_t> reference(21600), work(57600), output(27006);
  const std::int32_t flags = MakeCompressFlags(1, 1, 2, 1);
  const Bytes expected = plain.compress(source, true, 1);
  const std::int32_t length =
      CompressVideo(source.data(), reference.data(), work.data(), output.data(),
                    flags | static_cast<std::int32_t>(0xFFFFFFC0));
  ASSERT_EQ(static_cast<std::size_t>(length), expected.size());
  EXPECT_EQ(Bytes(output.begin() + 4, output.begin() + length),
            Bytes(expected.begin() + 4, expected.end()));
  EXPECT_EQ(output[3], 0xFF);
}

} // namespace
