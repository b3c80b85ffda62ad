/*
 * C entry points that turn bare pointers into spans and hand them to the still image and video
 * codecs. The pointers carry no lengths, so span lengths come from the image header or the flags
 * word, and the caller's buffers must be at least that large. When decoding, the header or flags
 * word is read from the compressed bytes first, because the other lengths depend on it.
 */
#include "korrin32.h"

#include "codec/still_image_codec.h"
#include "codec/video_codec.h"

#include <cstddef>
#include <span>

namespace {

using korrin::codec::kStillImageHeaderSize;
using korrin::codec::VideoFlags;

} // namespace

extern "C" {

int32_t MIPTCompressImage(const uint8_t* source, int32_t type, int32_t width, int32_t height,
                          uint8_t* destination) {
  // Sizes are cut to 16 bits before any length is computed, so the spans match the header that
  // gets stored. Type 1 at 2 x 1 needs 6 source bytes and 6 + 3 destination bytes.
  const auto header = korrin::codec::makeStillImageHeader(type, width, height);
  return korrin::codec::compressStillImage(
      {source, korrin::codec::stillImageSize(header)}, header,
      {destination, kStillImageHeaderSize + korrin::codec::stillImageDataSize(header)});
}

int32_t MIPTUnCompressImage(const uint8_t* compressed, int32_t* width, int32_t* height,
                            uint8_t* destination) {
  const auto header = korrin::codec::readStillImageHeader(
      std::span<const uint8_t, kStillImageHeaderSize>(compressed, kStillImageHeaderSize));
  *width = header.width;
  *height = header.height;
  // Width and height are already stored by now, so the caller receives them even when the result
  // is 0 or 1.
  return korrin::codec::decompressStillImage(
      {compressed + kStillImageHeaderSize, korrin::codec::stillImageDataSize(header)}, header,
      {destination, korrin::codec::stillImageSize(header)});
}

int32_t MakeCompressFlags(int32_t intra, int32_t colour, int32_t sizeMode, int32_t quality) {
  // Quality and size mode keep their low two bits, so 5 becomes 1, while any nonzero colour or
  // intra counts as true.
  const VideoFlags flags{
      static_cast<uint32_t>(quality) & 3u,
      static_cast<korrin::codec::VideoSizeMode>(static_cast<uint32_t>(sizeMode) & 3u), colour != 0,
      intra != 0};
  return static_cast<int32_t>(flags.word());
}

int32_t CompressVideo(const uint8_t* source, uint8_t* reference, uint8_t* work, uint8_t* output,
                      int32_t flags) {
  const auto word = static_cast<uint32_t>(flags);
  const auto decoded = VideoFlags::fromWord(word);
  return static_cast<int32_t>(
      korrin::codec::compressVideo({source, korrin::codec::videoSourceBytes(decoded)},
                                   {reference, korrin::codec::videoReferenceBytes(decoded)},
                                   {work, korrin::codec::videoWorkBytes(decoded)},
                                   {output, korrin::codec::videoOutputBytes(decoded)}, word));
}

int32_t DecompressVideo(uint8_t* compressed, uint8_t* output, uint8_t* reference, int32_t* flags) {
  uint32_t word = korrin::codec::readFlagsWord(
      std::span<const uint8_t, korrin::codec::kFlagsBytes>(compressed, korrin::codec::kFlagsBytes));
  const auto decoded = VideoFlags::fromWord(word);
  // The output span has a fixed length whatever the flags say; the other two follow the decoded
  // flags.
  const std::size_t result = korrin::codec::decompressVideo(
      {compressed, korrin::codec::videoCompressedBytes(decoded)},
      {output, korrin::codec::kDecodedImageBytes},
      {reference, korrin::codec::videoReferenceBytes(decoded)}, word);
  *flags = static_cast<int32_t>(word);
  return static_cast<int32_t>(result);
}

} // extern "C"
