#pragma once

#include <QSize>
#include <QString>

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace vantelo {

/// Writes one H.264 film (libx264 through libavcodec, yuv420p) into an MP4 file (libavformat)
/// whose index is moved to the front when the film ends, so that a browser plays it before the
/// whole file has arrived. A writer that is destroyed before finish() closes the file as it is;
/// the caller removes it.
class H264Writer {
public:
  H264Writer();
  ~H264Writer();
  H264Writer(const H264Writer&) = delete;
  H264Writer& operator=(const H264Writer&) = delete;

  /// Creates the film at `path` (replacing a file there) for frames of `size` (even sides), at
  /// `fps` frames a second and x264's constant rate factor `quality` (0..51, lower is better and
  /// larger). Empty on success, else why not.
  [[nodiscard]] QString open(const QString& path, QSize size, int fps, int quality);
  /// The frame to fill next: yuv420p at the film's size, writable, its contents undefined.
  /// Null when no writable frame could be had.
  [[nodiscard]] AVFrame* nextFrame();
  /// Encodes the frame nextFrame() gave as the film's next one. Empty on success.
  [[nodiscard]] QString writeFrame();
  /// Encodes what the encoder still holds, writes the index at the front and closes the file.
  /// Empty when every byte of the film reached the file.
  [[nodiscard]] QString finish();

private:
  [[nodiscard]] QString send(const AVFrame* frame);
  [[nodiscard]] QString closeFile();

  struct Parts;
  std::unique_ptr<Parts> parts_;
  long long framesWritten_ = 0;
};

} // namespace vantelo
