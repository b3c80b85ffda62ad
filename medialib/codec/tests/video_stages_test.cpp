#include "codec/video_stages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using korrin::codec::FrameSize;
using korrin::codec::VideoFlags;
using Bytes = std::vector<std::uint8_t>;

struct SmoothingCase {
  std::size_t bytesPerPixel;
  Bytes row;
  Bytes smoothed;
};

// 16 becomes 16 - 4 + 240 / 8 + 8 / 8 = 43; then 8 becomes 8 - 2 + 43 / 8 + 0 = 11, which shows
// that the left neighbour is taken already softened. Each component only sees its own kind.
TEST(VideoStages, SmoothingUsesTheSoftenedLeftNeighbour) {
  for (const SmoothingCase& c : {SmoothingCase{1, {240, 16, 8, 0}, {240, 43, 11, 0}},
                                 SmoothingCase{3,
                                               {240, 1, 0, 16, 1, 0, 8, 1, 0, 0, 1, 0},
                                               {240, 1, 0, 43, 1, 0, 11, 1, 0, 0, 1, 0}}}) {
    Bytes image = c.row;
    korrin::codec::smoothRows(image, FrameSize{4, 1}, c.bytesPerPixel);
    EXPECT_EQ(image, c.smoothed);
  }
}

// A chroma sample that turns 0 would be sent as 0, which the decoder reads as "unchanged": the
// encoder's reference must keep the old sample too, or the two references part for good.
TEST(VideoStages, InterChromaThatTurnsZeroLeavesBothReferencesAlike) {
  const FrameSize size{4, 4};
  const VideoFlags inter = VideoFlags::fromWord(0);
  Bytes planar(size.planarBytes(), 64);
  planar[16] = 0;   // V
  planar[17] = 200; // U
  Bytes reference(size.planarBytes(), 64);
  reference[16] = 100;
  reference[17] = 100;
  Bytes residual(size.planarBytes());
  korrin::codec::predict(planar, reference, size, inter, residual);

  EXPECT_EQ(Bytes(residual.begin(), residual.begin() + 16), Bytes(16, 128));
  EXPECT_EQ(residual[16], 0);
  EXPECT_EQ(residual[17], 200);

  Bytes decoderReference = reference;
  korrin::codec::reconstruct(residual, reference, size, inter);
  korrin::codec::reconstruct(residual, decoderReference, size, inter);
  EXPECT_EQ(reference, decoderReference);
  EXPECT_EQ(reference[16], 100);
  EXPECT_EQ(reference[17], 200);
}

} // namespace
