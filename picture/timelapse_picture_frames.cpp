#include "picture/timelapse_picture_frames.h"

#include <QFile>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}
#include <turbojpeg.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantelo {

namespace {

/// A picture larger than this is not one of the archive's; reading it would only waste memory.
constexpr off_t kMaxPictureBytes = off_t{64} * 1024 * 1024;

/// Closes a descriptor when it goes out of scope. Opened without waiting, so that a FIFO under a
/// picture's name cannot hold the film up.
class OpenFile {
public:
  explicit OpenFile(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~OpenFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

private:
  int fd_;
};

QString SystemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

/// How a plane's levels go from the JPEG's full range (0..255) to video range: out = in x scale
/// + offset, in units of 2^-15, the offset holding the half that rounds. Plain arithmetic rather
/// than a table, so that the compiler can narrow many samples at once.
struct Narrowing {
  uint32_t scale;
  uint32_t offset;
};
constexpr uint32_t kUnit = 1U << 15;
/// Brightness: 16..235, v x 219 / 255 + 16.
constexpr Narrowing kLuma{(219 * kUnit + 127) / 255, 16 * kUnit + kUnit / 2};
/// Colour: 16..240, (v - 128) x 224 / 255 + 128, so that 128 (no colour) stays where it is.
constexpr Narrowing kChroma{(224 * kUnit + 127) / 255, (31 * 128 * kUnit + 255 * kUnit / 2) / 255};

/// Narrows a plane in place. Blocks of a fixed number of samples let the compiler do each block
/// at once; the rest of a line goes one by one.
void NarrowToVideoRange(uint8_t* plane, int linesize, int width, int height, Narrowing to) {
  constexpr int kBlock = 32;
  const auto narrow = [to](uint8_t level) {
    return static_cast<uint8_t>((level * to.scale + to.offset) >> 15U);
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* row = plane + static_cast<ptrdiff_t>(y) * linesize;
    int x = 0;
    for (; x + kBlock <= width; x += kBlock) {
      for (int k = 0; k < kBlock; ++k) {
        row[x + k] = narrow(row[x + k]);
      }
    }
    for (; x < width; ++x) {
      row[x] = narrow(row[x]);
    }
  }
}

} // namespace

void PictureFrames::DecoderDeleter::operator()(void* handle) const {
  tjDestroy(handle);
}

void PictureFrames::ScalerDeleter::operator()(SwsContext* scaler) const {
  sws_freeContext(scaler);
}

PictureFrames::PictureFrames() : decoder_(tjInitDecompress()) {}

PictureFrames::~PictureFrames() = default;

QString PictureFrames::decoderError() {
  const QString why = QString::fromLocal8Bit(tjGetErrorStr2(decoder_.get()));
  // A decoder that stopped in the middle of a picture keeps some of its state and then fails
  // every picture after it: the next picture gets a fresh one.
  decoder_.reset(tjInitDecompress());
  return QStringLiteral("corrupt picture (%1)").arg(why);
}

QString PictureFrames::load(const QString& path) {
  if (!decoder_) {
    return QStringLiteral("the JPEG decoder cannot start");
  }
  const OpenFile file(path);
  struct stat info {};
  if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0) {
    return errno == ENOENT ? QStringLiteral("missing") : SystemError(errno);
  }
  if (!S_ISREG(info.st_mode) || info.st_size > kMaxPictureBytes) {
    return QStringLiteral("not a picture file");
  }
  jpeg_.resize(static_cast<size_t>(info.st_size));
  size_t filled = 0;
  while (filled < jpeg_.size()) {
    const ssize_t got = ::read(file.fd(), jpeg_.data() + filled, jpeg_.size() - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return SystemError(errno);
    }
    if (got == 0) {
      jpeg_.resize(filled); // shorter than it was a moment ago: the decoder judges what is there
      break;
    }
    filled += static_cast<size_t>(got);
  }
  return {};
}

QString PictureFrames::decodeHeader(Header& header) {
  if (tjDecompressHeader3(decoder_.get(), jpeg_.data(), jpeg_.size(), &header.width, &header.height,
                          &header.subsampling, &header.colorspace) != 0) {
    return decoderError();
  }
  return {};
}

std::optional<QSize> PictureFrames::sizeOf(const QString& path) {
  Header header;
  if (!load(path).isEmpty() || !decodeHeader(header).isEmpty()) {
    return std::nullopt;
  }
  return QSize(header.width, header.height);
}

QString PictureFrames::read(const QString& path, AVFrame& frame) {
  Header header;
  if (QString failure = load(path); !failure.isEmpty()) {
    return failure;
  }
  if (QString failure = decodeHeader(header); !failure.isEmpty()) {
    return failure;
  }
  const bool framesOwnLayout = header.width == frame.width && header.height == frame.height &&
                               header.subsampling == TJSAMP_420 && header.colorspace == TJCS_YCbCr;
  return framesOwnLayout ? decodeAsPlanes(frame) : decodeScaled(header, frame);
}

QString PictureFrames::decodeAsPlanes(AVFrame& frame) {
  unsigned char* planes[3] = {frame.data[0], frame.data[1], frame.data[2]};
  int strides[3] = {frame.linesize[0], frame.linesize[1], frame.linesize[2]};
  // A warning means a damaged picture (cut short, a broken stream): skipped, never shown grey.
  if (tjDecompressToYUVPlanes(decoder_.get(), jpeg_.data(), jpeg_.size(), planes, frame.width,
                              strides, frame.height, TJFLAG_STOPONWARNING) != 0) {
    return decoderError();
  }
  const int chromaWidth = (frame.width + 1) / 2;
  const int chromaHeight = (frame.height + 1) / 2;
  NarrowToVideoRange(frame.data[0], frame.linesize[0], frame.width, frame.height, kLuma);
  NarrowToVideoRange(frame.data[1], frame.linesize[1], chromaWidth, chromaHeight, kChroma);
  NarrowToVideoRange(frame.data[2], frame.linesize[2], chromaWidth, chromaHeight, kChroma);
  return {};
}

QString PictureFrames::decodeScaled(const Header& header, AVFrame& frame) {
  const int pitch = header.width * 3;
  rgb_.resize(static_cast<size_t>(pitch) * static_cast<size_t>(header.height));
  if (tjDecompress2(decoder_.get(), jpeg_.data(), jpeg_.size(), rgb_.data(), header.width, pitch,
                    header.height, TJPF_RGB, TJFLAG_STOPONWARNING) != 0) {
    return decoderError();
  }
  // RGB into yuv420p: libswscale's defaults are the BT.601 matrix and video range, as the fast
  // path writes them.
  scaler_.reset(sws_getCachedContext(scaler_.release(), header.width, header.height,
                                     AV_PIX_FMT_RGB24, frame.width, frame.height,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler_) {
    return QStringLiteral("cannot scale a picture of %1 x %2").arg(header.width).arg(header.height);
  }
  const uint8_t* source[1] = {rgb_.data()};
  const int sourceStride[1] = {pitch};
  sws_scale(scaler_.get(), source, sourceStride, 0, header.height, frame.data, frame.linesize);
  return {};
}

} // namespace vantelo
