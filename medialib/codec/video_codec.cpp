/*
 * Runs one video frame through the codec's stages in either direction and works out how large each
 * buffer must be. Compression goes from the source through an optional halving, smoothing, the
 * planar form and prediction to the coded stream; decompression undoes the coding and the
 * prediction, converts to pixels and enlarges a small frame. The stages share the caller's
 * buffers, so each may overwrite only what an earlier one has finished with. The caller's
 * reference carries the picture from one frame to the next.
 */
#include "codec/video_codec.h"

#include "codec/residual_coder.h"
#include "codec/video_stages.h"
#include "convert/yvu9.h"
#include "imageutil/image_scaling.h"

#include <algorithm>

namespace korrin::codec {
namespace {

// Must hold before codedSize or geometry is used: the size table has three entries, and Invalid
// (3) would index past its end.
bool isValid(VideoFlags flags) {
  return flags.sizeMode != VideoSizeMode::Invalid;
}

FrameSize codedSize(VideoFlags flags) {
  return geometry(flags.sizeMode).coded;
}

void writeFlags(std::span<std::uint8_t> bytes, std::uint32_t word) {
  for (std::size_t i = 0; i < kFlagsBytes; ++i) {
    bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
  }
}

// The coded-size image in the work buffer: the source halved or copied as it is.
std::span<std::uint8_t> codedImage(std::span<const std::uint8_t> source, VideoFlags flags,
                                   std::span<std::uint8_t> work) {
  const std::size_t bytesPerPixel = flags.bytesPerPixel();
  const auto image = work.first(codedSize(flags).pixels() * bytesPerPixel);
  if (flags.sizeMode == VideoSizeMode::Reduced) {
    imageutil::minify(source, kFullSize.width, kFullSize.height, bytesPerPixel, image);
  } else {
    std::ranges::copy(source.first(image.size()), image.begin());
  }
  return image;
}

} // namespace

std::uint32_t readFlagsWord(std::span<const std::uint8_t, kFlagsBytes> bytes) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < kFlagsBytes; ++i) {
    word |= std::uint32_t{bytes[i]} << (8 * i);
  }
  return word;
}

std::size_t videoSourceBytes(VideoFlags flags) {
  return isValid(flags) ? geometry(flags.sizeMode).source.pixels() * flags.bytesPerPixel() : 0;
}

std::size_t videoWorkBytes(VideoFlags flags) {
  if (!isValid(flags)) {
    return 0;
  }
  // Either can be the larger: an 80 x 60 source has 4,800 bytes in grey and 14,400 in colour,
  // while its residual has 5,400.
  return std::max(videoSourceBytes(flags), codedSize(flags).planarBytes());
}

std::size_t videoOutputBytes(VideoFlags flags) {
  if (!isValid(flags)) {
    return kFlagsBytes;
  }
  const std::size_t planar = codedSize(flags).planarBytes();
  return kFlagsBytes + std::max(planar, residualCodedCapacity(planar));
}

std::size_t videoCompressedBytes(VideoFlags flags) {
  if (!isValid(flags)) {
    return kFlagsBytes;
  }
  if (flags.sizeMode == VideoSizeMode::Full) {
    return kFlagsBytes + residualCodedCapacity(kFullSize.planarBytes());
  }
  return kFlagsBytes + kSmallSize.pixels() * 3;
}

std::size_t videoReferenceBytes(VideoFlags flags) {
  return isValid(flags) ? codedSize(flags).planarBytes() : 0;
}

std::size_t compressVideo(std::span<const std::uint8_t> source, std::span<std::uint8_t> reference,
                          std::span<std::uint8_t> work, std::span<std::uint8_t> output,
                          std::uint32_t flagsWord) {
  const VideoFlags flags = VideoFlags::fromWord(flagsWord);
  // All sizes are checked before the first write. The invalid mode asks for 4 output bytes and
  // nothing else, so empty spans pass here and the flags word is still written.
  if (output.size() < videoOutputBytes(flags) || source.size() < videoSourceBytes(flags) ||
      work.size() < videoWorkBytes(flags) || reference.size() < videoReferenceBytes(flags)) {
    return 0;
  }
  writeFlags(output, flagsWord);
  if (!isValid(flags)) {
    return 0;
  }
  const FrameSize size = codedSize(flags);
  const auto image = codedImage(source, flags, work);
  smoothRows(image, size, flags.bytesPerPixel());

  // The planar frame waits behind the flags word until the coded stream replaces it.
  const auto planar = output.subspan(kFlagsBytes, size.planarBytes());
  if (flags.colour) {
    colourToPlanar(image, size, planar);
  } else {
    greyToPlanar(image, size, planar);
  }
  const auto residual = work.first(size.planarBytes());
  predict(planar, reference, size, flags, residual);
  // The reference is rebuilt from the residual, not copied from the planar frame, so that it takes
  // on the same rounding losses as the decoder's. This must follow predict, which still needs the
  // old reference.
  reconstruct(residual, reference, size, flags);
  return kFlagsBytes + encodeResiduals(residual, output.subspan(kFlagsBytes));
}

std::size_t decompressVideo(std::span<std::uint8_t> compressed, std::span<std::uint8_t> output,
                            std::span<std::uint8_t> reference, std::uint32_t& flagsWord) {
  if (compressed.size() < kFlagsBytes) {
    return 0;
  }
  flagsWord = readFlagsWord(compressed.first<kFlagsBytes>());
  const VideoFlags flags = VideoFlags::fromWord(flagsWord);
  if (!isValid(flags) || compressed.size() < videoCompressedBytes(flags) ||
      output.size() < kDecodedImageBytes || reference.size() < videoReferenceBytes(flags)) {
    return 0;
  }
  const FrameSize size = codedSize(flags);
  const auto stream = compressed.subspan(kFlagsBytes);
  // The output doubles as residual storage: at most 21,600 of its 57,600 bytes are used, and
  // reconstruct has read them before the image is written over them.
  const auto residual = output.first(size.planarBytes());
  fillMissingResidual(residual, decodeResiduals(stream, residual), size, flags);
  reconstruct(residual, reference, size, flags);

  const auto planar = reference.first(size.planarBytes());
  if (flags.sizeMode == VideoSizeMode::Full) {
    convert::yvu9ToBgr24(planar, size.width, size.height, output.first(kDecodedImageBytes));
    return kDecodedImageBytes;
  }
  // The stream is fully decoded by now, so its first 14,400 bytes can take the 80 x 60 image; the
  // caller's compressed frame is lost.
  const auto small = stream.first(size.pixels() * 3);
  convert::yvu9ToBgr24(planar, size.width, size.height, small);
  imageutil::magnify(small, size.width, size.height, 3, output.first(kDecodedImageBytes));
  return kDecodedImageBytes;
}

} // namespace korrin::codec
