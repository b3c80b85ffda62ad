#include "picture/timelapse_h264_writer.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <array>
#include <mutex>

namespace vantelo {

namespace {

/// Frame threads of the encoder. A film is made in the background, where its processor time
/// counts and its hurry does not: x264's own choice (one and a half per core) spends a few per
/// cent more processor time on keeping the threads apart, and holds a frame for each of them.
constexpr int kEncoderThreads = 4;

QString AvError(const char* what, int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(text.data()));
}

/// libavcodec and libx264 report their progress and statistics at the info level; the station's
/// log should hear of errors only, and they come back as results anyway.
void QuietenLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

struct CodecDeleter {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FormatDeleter {
  void operator()(AVFormatContext* format) const {
    avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

} // namespace

struct H264Writer::Parts {
  std::unique_ptr<AVCodecContext, CodecDeleter> codec;
  std::unique_ptr<AVFormatContext, FormatDeleter> format;
  std::unique_ptr<AVFrame, FrameDeleter> frame;
  std::unique_ptr<AVPacket, PacketDeleter> packet;
  AVStream* stream = nullptr; ///< owned by `format`
};

H264Writer::H264Writer() : parts_(std::make_unique<Parts>()) {}

H264Writer::~H264Writer() = default;

QString H264Writer::open(const QString& path, QSize size, int fps, int quality) {
  QuietenLibraries();
  const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
  if (encoder == nullptr) {
    return QStringLiteral("libavcodec has no libx264 encoder");
  }
  Parts& p = *parts_;
  p.codec.reset(avcodec_alloc_context3(encoder));
  p.frame.reset(av_frame_alloc());
  p.packet.reset(av_packet_alloc());
  if (!p.codec || !p.frame || !p.packet) {
    return QStringLiteral("out of memory");
  }
  const QByteArray nativePath = QFile::encodeName(path);
  AVFormatContext* format = nullptr;
  if (const int code =
          avformat_alloc_output_context2(&format, nullptr, "mp4", nativePath.constData());
      code < 0) {
    return AvError("cannot prepare the MP4 file", code);
  }
  p.format.reset(format);

  AVCodecContext& codec = *p.codec;
  codec.width = size.width();
  codec.height = size.height();
  codec.pix_fmt = AV_PIX_FMT_YUV420P;
  codec.thread_count = kEncoderThreads;
  codec.time_base = AVRational{1, fps};
  codec.framerate = AVRational{fps, 1};
  // JPEG pictures are BT.601 colour with their chroma samples centred; video range after the
  // frames' narrowing. Saying so lets players show the colours the pictures had.
  codec.color_range = AVCOL_RANGE_MPEG;
  codec.colorspace = AVCOL_SPC_BT470BG;
  codec.color_primaries = AVCOL_PRI_BT470BG;
  codec.color_trc = AVCOL_TRC_SMPTE170M;
  codec.chroma_sample_location = AVCHROMA_LOC_CENTER;
  if ((p.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (const int code = av_opt_set_int(codec.priv_data, "crf", quality, 0); code < 0) {
    return AvError("cannot set the quality", code);
  }
  if (const int code = avcodec_open2(&codec, encoder, nullptr); code < 0) {
    return AvError("cannot start the H.264 encoder", code);
  }
  p.stream = avformat_new_stream(p.format.get(), nullptr);
  if (p.stream == nullptr) {
    return QStringLiteral("out of memory");
  }
  p.stream->time_base = codec.time_base;
  p.stream->avg_frame_rate = codec.framerate;
  if (const int code = avcodec_parameters_from_context(p.stream->codecpar, &codec); code < 0) {
    return AvError("cannot describe the film", code);
  }
  if (const int code = avio_open(&p.format->pb, nativePath.constData(), AVIO_FLAG_WRITE);
      code < 0) {
    return AvError("cannot create the film", code);
  }
  AVDictionary* muxerOptions = nullptr;
  av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
  const int code = avformat_write_header(p.format.get(), &muxerOptions);
  av_dict_free(&muxerOptions);
  if (code < 0) {
    return AvError("cannot write the film's header", code);
  }

  AVFrame& frame = *p.frame;
  frame.format = AV_PIX_FMT_YUV420P;
  frame.width = codec.width;
  frame.height = codec.height;
  frame.color_range = codec.color_range;
  frame.colorspace = codec.colorspace;
  if (const int allocated = av_frame_get_buffer(&frame, 0); allocated < 0) {
    return AvError("cannot allocate a frame", allocated);
  }
  return {};
}

AVFrame* H264Writer::nextFrame() {
  // The encoder may still hold the last frame's pictures; then the frame gets fresh ones.
  return av_frame_make_writable(parts_->frame.get()) == 0 ? parts_->frame.get() : nullptr;
}

QString H264Writer::writeFrame() {
  parts_->frame->pts = framesWritten_++;
  return send(parts_->frame.get());
}

QString H264Writer::send(const AVFrame* frame) {
  Parts& p = *parts_;
  if (const int code = avcodec_send_frame(p.codec.get(), frame); code < 0) {
    return AvError("cannot encode a frame", code);
  }
  for (;;) {
    const int code = avcodec_receive_packet(p.codec.get(), p.packet.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) {
      break;
    }
    if (code < 0) {
      return AvError("cannot encode a frame", code);
    }
    av_packet_rescale_ts(p.packet.get(), p.codec->time_base, p.stream->time_base);
    p.packet->stream_index = p.stream->index;
    if (const int written = av_interleaved_write_frame(p.format.get(), p.packet.get());
        written < 0) {
      return AvError("cannot write the film", written);
    }
  }
  // Writes go through a buffer whose failure (a full disk) is only kept in the context.
  if (p.format->pb->error < 0) {
    return AvError("cannot write the film", p.format->pb->error);
  }
  return {};
}

QString H264Writer::finish() {
  if (QString failure = send(nullptr); !failure.isEmpty()) {
    return failure;
  }
  Parts& p = *parts_;
  if (const int code = av_write_trailer(p.format.get()); code < 0) {
    return AvError("cannot write the film's index", code);
  }
  return closeFile();
}

QString H264Writer::closeFile() {
  AVIOContext* pb = parts_->format->pb;
  avio_flush(pb);
  const int error = pb->error;
  // avio_closep() does not report the failure of its own last flush: it was flushed just above.
  const int closed = avio_closep(&parts_->format->pb);
  if (error < 0) {
    return AvError("cannot write the film", error);
  }
  if (closed < 0) {
    return AvError("cannot close the film", closed);
  }
  return {};
}

} // namespace vantelo
