/*
 * Hands hand-built frame headers straight to the frame, stream and status callbacks, then checks
 * what a host reads back through the counter, the image buffer, the pixel lookup and the lent
 * image. No camera or window takes part. The buffer, the counter and the stream copy switch are
 * shared by the whole process, so each test after the first makes the buffer anew, and those that
 * check counts restart the counter as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "capture/callbacks.h"
#include "capture/image_buffer.h"
#include "korrin32.h"

namespace {

using korrin::capture::FrameCallback;
using korrin::capture::StatusCallback;
using korrin::capture::StreamCallback;
using korrin::platform::VIDEOHDR;

// The header only points at the bytes, so the vector must outlive it. The vector's size is given
// as the capacity and `used` as the frame's length, which lets a test describe an empty frame over
// real memory.
VIDEOHDR header(const std::vector<uint8_t>& bytes, uint32_t used) {
  return {bytes.data(), static_cast<uint32_t>(bytes.size()), used, 0, 0};
}

// Runs first in its own process: nothing has initialised capture yet.
TEST(FrameDelivery, CounterIsMinusOneUntilCaptureIsInitialised) {
  EXPECT_EQ(MIPTVGetFrameNum(), -1);
  EXPECT_EQ(StatusCallback(0, 0, nullptr), 0);
  EXPECT_EQ(MIPTVInitCapture(0, 0), KORRIN32_ERR_INVALID) << "there is no capture window";
  EXPECT_EQ(MIPTVGetFrameNum(), -1);
}

TEST(FrameDelivery, OversizedAndEmptyFramesAreCountedNotCopied) {
  // The buffer holds exactly 230400 bytes, so the two frames below sit on either side of the limit
  // by a single byte.
  ASSERT_EQ(MIPTVInitImageBuf(230400), 0);
  korrin::capture::restartFrameCounter();
  EXPECT_EQ(StatusCallback(0, 0, nullptr), 1);
  const std::vector<uint8_t> fits(230400, 1);
  const std::vector<uint8_t> tooLarge(230401, 2);
  std::vector<uint8_t> out(230401);

  const VIDEOHDR first = header(fits, 230400);
  EXPECT_EQ(FrameCallback(0, &first), 1);
  const VIDEOHDR large = header(tooLarge, 230401);
  EXPECT_EQ(FrameCallback(0, &large), 1);
  EXPECT_EQ(MIPTVGetFrameNum(), 2);
  // The latest frame did not fit, so there is no image to fetch, although the buffer still holds
  // the earlier one, as the raw read on the next line shows.
  EXPECT_EQ(MIPTVGetImage(out.data(), 230401), 0);
  EXPECT_EQ(MIPTVGetImageBuf(out.data(), 230400), 0);
  EXPECT_EQ(out[230399], 1) << "the buffer keeps the frame that fitted";

  // A fitting frame makes the image available again. The empty frame after it raises the count
  // from 3 to 4 without withdrawing that image, and the null header is not even counted.
  EXPECT_EQ(FrameCallback(0, &first), 1);
  const VIDEOHDR empty = header(fits, 0);
  EXPECT_EQ(FrameCallback(0, &empty), 1);
  EXPECT_EQ(MIPTVGetFrameNum(), 4);
  EXPECT_EQ(MIPTVGetImage(out.data(), 230401), 230400) << "the previous frame again";
  EXPECT_EQ(FrameCallback(0, nullptr), 1);
  EXPECT_EQ(MIPTVGetFrameNum(), 4);
}

TEST(FrameDelivery, StreamedFramesCountOnlyWhileCopyingIsOn) {
  ASSERT_EQ(MIPTVInitImageBuf(16), 0);
  korrin::capture::restartFrameCounter();
  const std::vector<uint8_t> bytes(16, 9);
  const VIDEOHDR h = header(bytes, 16);
  korrin::capture::setStreamCopy(false);
  EXPECT_EQ(StreamCallback(0, &h), 1);
  EXPECT_EQ(MIPTVGetFrameNum(), 0);
  korrin::capture::setStreamCopy(true);
  EXPECT_EQ(StreamCallback(0, &h), 1);
  EXPECT_EQ(MIPTVGetFrameNum(), 1);
  korrin::capture::setStreamCopy(false);
}

// The driver's frame memory is gone after the callback, so the library keeps the last delivered
// frame's bytes itself wherever the image buffer does not hold them.
TEST(FrameDelivery, GetPixelReadsTheLastDeliveredFrameWhereverItIs) {
  ASSERT_EQ(MIPTVInitImageBuf(16), 0);
  // Each byte gives away its own position, so a pixel value shows both which frame was read and
  // where.
  const auto ramp = [](uint8_t first, std::size_t count) {
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
      bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
  };
  const std::vector<uint8_t> copied = ramp(0, 16);
  const VIDEOHDR copiedHeader = header(copied, 16);
  FrameCallback(0, &copiedHeader);
  // Positions count from 1: x = 3 in row 1 is the byte at index 2, which the ramp from 0 makes 2.
  EXPECT_EQ(MIPTVGetPixel(3, 1), 2);

  const std::vector<uint8_t> other(16, 0xEE);
  // Overwrites the whole buffer with 0xEE, so a lookup that still read the buffer would give 238.
  ASSERT_EQ(MIPTVPutImageBuf(other.data(), 16), 0);
  EXPECT_EQ(MIPTVGetPixel(3, 1), 2) << "after the host wrote the buffer";

  korrin::capture::setStreamCopy(false);
  const std::vector<uint8_t> streamed = ramp(100, 16);
  const VIDEOHDR streamedHeader = header(streamed, 16);
  StreamCallback(0, &streamedHeader);
  EXPECT_EQ(MIPTVGetPixel(3, 1), 102) << "a streamed frame that was not copied";

  const std::vector<uint8_t> large = ramp(200, 32);
  const VIDEOHDR largeHeader = header(large, 32);
  FrameCallback(0, &largeHeader);
  // Index 19 of the ramp from 200 gives 219. The frame has 32 bytes, so x = 33 is the first
  // position outside it.
  EXPECT_EQ(MIPTVGetPixel(20, 1), 219) << "a frame too large for the buffer";
  EXPECT_EQ(MIPTVGetPixel(33, 1), 0) << "outside the frame";
}

// The reader sees the very bytes MIPTVGetImage would copy out, and only when it would copy any.
TEST(FrameDelivery, ReadImageLendsTheFrameThatFittedTheBuffer) {
  struct Lent {
    std::vector<uint8_t> bytes;
    int calls = 0;
  };
  const MIPTVImageReader reader = [](const uint8_t* frame, int32_t length, void* context) {
    auto& lent = *static_cast<Lent*>(context);
    lent.bytes.assign(frame, frame + length);
    ++lent.calls;
    // One more than the length, so that 11 for a ten-byte frame can only be the reader's own
    // return value passed through.
    return length + 1;
  };
  Lent lent;
  ASSERT_EQ(MIPTVInitImageBuf(16), 0);
  EXPECT_EQ(MIPTVReadImage(reader, &lent), 0) << "no frame since the buffer was made";
  const std::vector<uint8_t> fits = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const VIDEOHDR fitting = header(fits, 10);
  FrameCallback(0, &fitting);
  EXPECT_EQ(MIPTVReadImage(reader, &lent), 11) << "the reader's own answer";
  EXPECT_EQ(lent.bytes, fits);
  EXPECT_EQ(MIPTVReadImage(nullptr, &lent), 0);

  const std::vector<uint8_t> tooLarge(17, 4);
  const VIDEOHDR large = header(tooLarge, 17);
  // One byte over the buffer's 16: the reader must not be called at all, so its call count stays
  // at 1.
  FrameCallback(0, &large);
  EXPECT_EQ(MIPTVReadImage(reader, &lent), 0);
  EXPECT_EQ(lent.calls, 1);
}

TEST(FrameDelivery, StopServerReleasesTheBufferAndSilencesStatus) {
  StartServer();
  ASSERT_EQ(MIPTVInitImageBuf(64), 0);
  const std::vector<uint8_t> bytes(64, 3);
  const VIDEOHDR h = header(bytes, 64);
  FrameCallback(0, &h);
  StopServer();
  std::vector<uint8_t> out(64);
  EXPECT_EQ(MIPTVGetImage(out.data(), 64), 0);
  // With the buffer released even a one-byte raw read is an error, while fetching the image merely
  // reports 0 bytes.
  EXPECT_EQ(MIPTVGetImageBuf(out.data(), 1), KORRIN32_ERR_IMAGE_BUFFER);
  EXPECT_EQ(StatusCallback(0, 0, nullptr), 0);
}

} // namespace
