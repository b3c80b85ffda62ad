#pragma once

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace vantelo {

/// Turns archive pictures into a film's frames. TurboJPEG decodes each JPEG; a 4:2:0 picture of
/// the film's size (every picture the station writes, as long as its size does not change) is
/// decoded straight into the frame's planes and only has its levels narrowed from the JPEG's full
/// range to video range. Any other picture is decoded to RGB and scaled into the frame by
/// libswscale.
class PictureFrames {
public:
  PictureFrames();
  ~PictureFrames();
  PictureFrames(const PictureFrames&) = delete;
  PictureFrames& operator=(const PictureFrames&) = delete;

  /// The size of the picture at `path` from its header; nothing when it is missing or is not a
  /// JPEG picture.
  [[nodiscard]] std::optional<QSize> sizeOf(const QString& path);
  /// Fills `frame` (yuv420p, already allocated at the film's size and writable) with the picture
  /// at `path`. Empty on success, else why the picture cannot be used (missing, unreadable,
  /// corrupt); the frame's contents are then undefined.
  [[nodiscard]] QString read(const QString& path, AVFrame& frame);

private:
  struct Header {
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
  };
  [[nodiscard]] QString load(const QString& path);
  [[nodiscard]] QString decodeHeader(Header& header);
  [[nodiscard]] QString decodeAsPlanes(AVFrame& frame);
  [[nodiscard]] QString decodeScaled(const Header& header, AVFrame& frame);
  /// Why the decoder failed; the decoder is renewed.
  [[nodiscard]] QString decoderError();

  struct DecoderDeleter {
    void operator()(void* handle) const;
  };
  struct ScalerDeleter {
    void operator()(SwsContext* scaler) const;
  };
  std::unique_ptr<void, DecoderDeleter> decoder_;
  std::unique_ptr<SwsContext, ScalerDeleter> scaler_;
  std::vector<unsigned char> jpeg_; ///< the file being decoded, kept for the next one
  std::vector<unsigned char> rgb_;  ///< a picture that has to be scaled, before scaling
};

} // namespace vantelo
