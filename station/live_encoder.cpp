/*
 * Turns one raw camera frame at a time into a JPEG picture that fits the live view's size.
 * encode() works out the reduction factor first; an MJPEG frame with factor 1 is only made into a
 * file, while other frames go through convert() into picture_, through reduce() into reduced_ when
 * the factor is above 1, and then through compress(). These steps hand the picture on in member
 * buffers, so they must run in that order, one frame at a time. A frame that fails on the way
 * gives an empty QByteArray.
 */
#include "station/live_encoder.h"

#include "korrin32.h"

#include <QRegularExpression>

#include <turbojpeg.h>

#include <algorithm>

namespace vantelo {

namespace {

using WholeFrameConverter = int32_t (*)(const uint8_t* source, int32_t width, int32_t height,
                                        uint8_t* destination);
using CountConverter = int32_t (*)(const uint8_t* source, int32_t count, uint8_t* destination);

/// The camera formats the live view takes, and how each becomes 24 bits.
using FrameBytes = std::size_t (*)(std::size_t width, std::size_t height);

struct LiveFormat {
  int32_t compression;
  int32_t bitCount; ///< 0: any
  /// What a whole frame holds: a shorter one (a camera that changed its format under way) is
  /// not converted, since the converters read a whole frame.
  FrameBytes frameBytes;
  WholeFrameConverter wholeFrame;
  CountConverter perByte;
};

// With no wholeFrame the format is converted by byte count; with neither converter it is 24-bit
// already and copied. YUYV and NV12 round odd sides up: a 5 x 3 frame needs 4 * 3 * 3 = 36 bytes
// as YUYV and 15 + 2 * 3 * 2 = 27 as NV12. MJPEG is not listed because its frames have no fixed
// size; convert() handles it before the lookup.
const LiveFormat kLiveFormats[] = {
    {KORRIN32_FOURCC_YUYV, 0, [](std::size_t w, std::size_t h) { return 4 * ((w + 1) / 2) * h; },
     MIPTYUYVTo24, nullptr},
    {KORRIN32_FOURCC_NV12, 0,
     [](std::size_t w, std::size_t h) { return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2); },
     MIPTNV12To24, nullptr},
    {KORRIN32_FOURCC_YVU9, 0,
     [](std::size_t w, std::size_t h) { return w * h + 2 * (w / 4) * (h / 4); }, MIPTYVU9To24,
     nullptr},
    {0, 16, [](std::size_t w, std::size_t h) { return 2 * w * h; }, nullptr, MIPT16to24},
    {0, 8, [](std::size_t w, std::size_t h) { return w * h; }, nullptr, MIPT8to24},
    {0, 24, [](std::size_t w, std::size_t h) { return 3 * w * h; }, nullptr, nullptr},
};

const LiveFormat* findFormat(const FrameFormat& format) {
  const auto* found = std::find_if(std::begin(kLiveFormats), std::end(kLiveFormats),
                                   [&format](const LiveFormat& f) {
                                     // The compression must match exactly; the bit count then
                                     // decides only among the entries whose compression is 0.
                                     return f.compression == format.compression &&
                                            (f.bitCount == 0 || f.bitCount == format.bitCount);
                                   });
  return found == std::end(kLiveFormats) ? nullptr : found;
}

tjhandle handleOf(void* compressor) {
  return static_cast<tjhandle>(compressor);
}

} // namespace

int32_t liveReduction(int32_t width, int32_t height, const QString& size) {
  int32_t mostWidth = kLiveMostWidth;
  int32_t mostHeight = kLiveMostHeight;
  static const QRegularExpression kSize(
      QStringLiteral("^\\s*(\\d{1,5})\\s*[xX]\\s*(\\d{1,5})\\s*$"));
  if (const QRegularExpressionMatch match = kSize.match(size); match.hasMatch()) {
    // At most five digits match, so toInt() cannot overflow. A larger size is brought down to the
    // limits: "4000x3000" counts as 1280 x 720.
    mostWidth = std::clamp(match.captured(1).toInt(), 1, kLiveMostWidth);
    mostHeight = std::clamp(match.captured(2).toInt(), 1, kLiveMostHeight);
  }
  // One factor serves both sides, which keeps the proportions, and the loop stops at the smallest
  // that fits. For 1920 x 1080 and "640x480", 2 gives 960 x 540, still too wide; 3 gives 640 x
  // 360, so the answer is 3.
  int32_t factor = 1;
  while (width / factor > mostWidth || height / factor > mostHeight) {
    ++factor;
  }
  return factor;
}

// tjInitCompress() gives null when it fails; encode() then answers each frame with an empty
// picture.
LiveEncoder::LiveEncoder(const QString& size, int32_t quality)
    : size_(size), quality_(std::clamp(quality, 1, 100)), compressor_(tjInitCompress()) {}

LiveEncoder::~LiveEncoder() {
  tjFree(static_cast<unsigned char*>(jpeg_));
  if (compressor_ != nullptr) {
    tjDestroy(handleOf(compressor_));
  }
}

QByteArray LiveEncoder::encode(const uint8_t* frame, int32_t length, const FrameFormat& format) {
  if (frame == nullptr || length <= 0 || format.width <= 0 || format.height <= 0 ||
      compressor_ == nullptr) {
    return {};
  }
  const int32_t factor = liveReduction(format.width, format.height, size_);
  if (format.compression == KORRIN32_FOURCC_MJPG && factor == 1) {
    // The camera's own picture: nothing is decoded or encoded, and the file is made where the
    // viewers will read it.
    QByteArray file(static_cast<qsizetype>(length) + KORRIN32_MJPEG_FILE_EXTRA, Qt::Uninitialized);
    const int32_t fileLength = MIPTMJPEGToJPEG(
        frame, length, reinterpret_cast<uint8_t*>(file.data()), static_cast<int32_t>(file.size()));
    if (fileLength <= 0) {
      return {};
    }
    file.truncate(fileLength);
    return file;
  }
  if (!convert(frame, length, format)) {
    return {};
  }
  if (factor == 1) {
    return compress(picture_.data(), format.width, format.height);
  }
  reduce(format.width, format.height, factor);
  return compress(reduced_.data(), format.width / factor, format.height / factor);
}

bool LiveEncoder::convert(const uint8_t* frame, int32_t length, const FrameFormat& format) {
  const auto pixels =
      static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height);
  picture_.resize(pixels * 3);
  if (format.compression == KORRIN32_FOURCC_MJPG) {
    return MIPTMJPEGTo24(frame, length, format.width, format.height, picture_.data()) > 0;
  }
  const LiveFormat* live = findFormat(format);
  if (live == nullptr) {
    return false;
  }
  const std::size_t frameBytes = live->frameBytes(static_cast<std::size_t>(format.width),
                                                  static_cast<std::size_t>(format.height));
  if (static_cast<std::size_t>(length) < frameBytes) {
    return false;
  }
  if (live->wholeFrame != nullptr) {
    return live->wholeFrame(frame, format.width, format.height, picture_.data()) > 0;
  }
  if (live->perByte != nullptr) {
    // Passes frameBytes rather than length, since converting the surplus of a longer buffer would
    // write past the end of picture_. A 640 x 480 frame at 16 bits passes 614400.
    return live->perByte(frame, static_cast<int32_t>(frameBytes), picture_.data()) > 0;
  }
  std::copy_n(frame, frameBytes, picture_.begin());
  return true;
}

void LiveEncoder::reduce(int32_t width, int32_t height, int32_t factor) {
  // The division drops columns and rows that do not fill a block: with factor 2, a width of 1283
  // gives 641 columns and the last camera column is not read. The stride below still uses the full
  // width.
  const int32_t outWidth = width / factor;
  const int32_t outHeight = height / factor;
  reduced_.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 3);
  const auto stride = static_cast<std::size_t>(width) * 3;
  const auto area = static_cast<uint32_t>(factor * factor);
  // One row of sums is enough, three per output pixel, because an output row is finished before
  // the next one begins.
  std::vector<uint32_t> sums(static_cast<std::size_t>(outWidth) * 3);
  uint8_t* out = reduced_.data();
  for (int32_t row = 0; row < outHeight; ++row) {
    std::fill(sums.begin(), sums.end(), 0U);
    for (int32_t dy = 0; dy < factor; ++dy) {
      const uint8_t* in = picture_.data() + static_cast<std::size_t>(row * factor + dy) * stride;
      for (int32_t column = 0; column < outWidth; ++column) {
        uint32_t* sum = &sums[static_cast<std::size_t>(column) * 3];
        const uint8_t* pixel = in + static_cast<std::size_t>(column * factor) * 3;
        for (int32_t dx = 0; dx < factor; ++dx, pixel += 3) {
          sum[0] += pixel[0];
          sum[1] += pixel[1];
          sum[2] += pixel[2];
        }
      }
    }
    // Adding half the area rounds to the nearest value: with factor 2, the values 2, 2, 3 and 3
    // add up to 10, and (10 + 2) / 4 gives 3 where plain division would give 2.
    for (const uint32_t sum : sums) {
      *out++ = static_cast<uint8_t>((sum + area / 2) / area);
    }
  }
}

QByteArray LiveEncoder::compress(const uint8_t* picture, int32_t width, int32_t height) {
  // One output buffer large enough for any picture of the size, kept from one picture to the
  // next (untouched pages cost nothing); only the picture itself is copied out, into the buffer
  // the viewers share.
  const unsigned long capacity = tjBufSize(width, height, TJSAMP_420);
  // The old contents are not needed, so the buffer is freed before the larger one is allocated. If
  // that fails, the capacity of 0 makes the next picture try again.
  if (capacity > jpegCapacity_) {
    tjFree(static_cast<unsigned char*>(jpeg_));
    jpeg_ = tjAlloc(static_cast<int>(capacity));
    jpegCapacity_ = jpeg_ != nullptr ? capacity : 0;
  }
  if (jpeg_ == nullptr) {
    return {};
  }
  auto* jpeg = static_cast<unsigned char*>(jpeg_);
  // With TJFLAG_NOREALLOC the library writes into this buffer as it is and relies on room for
  // tjBufSize() bytes, which the step above provides. On return jpegSize holds the picture's real
  // length.
  unsigned long jpegSize = jpegCapacity_;
  // The picture is bottom-up, the convention of the converters and of the station's encoder.
  if (tjCompress2(handleOf(compressor_), picture, width, width * 3, height, TJPF_BGR, &jpeg,
                  &jpegSize, TJSAMP_420, quality_,
                  TJFLAG_BOTTOMUP | TJFLAG_FASTDCT | TJFLAG_NOREALLOC) != 0) {
    return {};
  }
  return {reinterpret_cast<const char*>(jpeg), static_cast<qsizetype>(jpegSize)};
}

} // namespace vantelo
