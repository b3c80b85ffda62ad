#pragma once

#include "station/grab_and_save.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantelo {

/// The largest picture the live view sends; larger camera pictures are reduced to fit.
inline constexpr int32_t kLiveMostWidth = 1280;
inline constexpr int32_t kLiveMostHeight = 720;

/// The whole factor a camera picture of `width` x `height` is reduced by so that it fits the
/// [Live] Size text ("WIDTHxHEIGHT", itself at most 1280 x 720; empty or unreadable: 1280 x 720).
int32_t liveReduction(int32_t width, int32_t height, const QString& size);

/// Turns camera frames into the live view's JPEG pictures: converted to 24 bits, reduced by a
/// whole factor and encoded at the live quality; an MJPEG frame that needs no reduction goes out
/// as the camera's own picture made a JPEG file, without being decoded. Buffers are kept from
/// one frame to the next, so a steady stream allocates nothing but its pictures.
class LiveEncoder {
public:
  LiveEncoder(const QString& size, int32_t quality);
  ~LiveEncoder();
  LiveEncoder(const LiveEncoder&) = delete;
  LiveEncoder& operator=(const LiveEncoder&) = delete;

  /// @param frame the raw frame as the camera delivered it, `length` bytes in `format`.
  /// @return the JPEG picture; empty for a format the live view does not take or a frame that
  ///         does not convert (a corrupt MJPEG frame).
  [[nodiscard]] QByteArray encode(const uint8_t* frame, int32_t length, const FrameFormat& format);

private:
  /// The 24-bit bottom-up picture of the frame in picture_; false when it cannot be made.
  bool convert(const uint8_t* frame, int32_t length, const FrameFormat& format);
  /// Box-averages picture_ by `factor` into reduced_.
  void reduce(int32_t width, int32_t height, int32_t factor);
  QByteArray compress(const uint8_t* picture, int32_t width, int32_t height);

  QString size_;
  int32_t quality_;
  void* compressor_;
  std::vector<uint8_t> picture_;
  std::vector<uint8_t> reduced_;
  /// TurboJPEG's output buffer, kept from one picture to the next, and its size.
  void* jpeg_ = nullptr;
  unsigned long jpegCapacity_ = 0;
};

} // namespace vantelo
