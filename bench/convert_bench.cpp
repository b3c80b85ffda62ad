// The Korrin32 converters against libswscale doing the same conversion on the same frame, and
// against memcpy of the output size, the physical limit of any converter that writes its output
// once; and the MJPEG pass-through, which makes the camera's frame a file, against decoding the
// frame and encoding the picture again. After the runs a summary prints the ratios.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "korrin32.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FrameSize {
  int width;
  int height;
  std::string label() const { return std::to_string(width) + "x" + std::to_string(height); }
};

constexpr FrameSize kFrameSizes[] = {{320, 240}, {160, 120}, {1920, 1080}};

/// One converter, the swscale source format that holds the same picture, and the source size.
struct Conversion {
  const char* name;
  AVPixelFormat swsFormat;
  std::size_t (*sourceBytes)(int width, int height);
  std::uint8_t sourceMask; // the bits a source byte of the format uses
  int32_t (*convert)(const Bytes& source, int width, int height, std::uint8_t* destination);
};

std::size_t bytes8(int w, int h) {
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}
std::size_t bytes4(int w, int h) {
  return bytes8(w, h) / 2;
}
std::size_t bytes16(int w, int h) {
  return 2 * bytes8(w, h);
}
std::size_t bytesYvu9(int w, int h) {
  return bytes8(w, h) + 2 * bytes8(w / 4, h / 4);
}

std::size_t bytesYuyv(int w, int h) {
  return 4 * bytes8((w + 1) / 2, h);
}
std::size_t bytesNv12(int w, int h) {
  return bytes8(w, h) + 2 * bytes8((w + 1) / 2, (h + 1) / 2);
}

int32_t count(const Bytes& source) {
  return static_cast<int32_t>(source.size());
}

// The 4-bit grey converter has no swscale twin; gray8 of the same frame gives the same output.
const Conversion kConversions[] = {
    {"MIPT16to24", AV_PIX_FMT_RGB555LE, bytes16, 0xFF,
     [](const Bytes& s, int, int, std::uint8_t* d) { return MIPT16to24(s.data(), count(s), d); }},
    {"MIPT8to24", AV_PIX_FMT_GRAY8, bytes8, 0xFF,
     [](const Bytes& s, int, int, std::uint8_t* d) { return MIPT8to24(s.data(), count(s), d); }},
    {"MIPTQuick4to24", AV_PIX_FMT_GRAY8, bytes4, 0xFF,
     [](const Bytes& s, int, int, std::uint8_t* d) {
       return MIPTQuick4to24(s.data(), count(s), d);
     }},
    {"MIPTQuick6to24", AV_PIX_FMT_GRAY8, bytes8, 0x3F,
     [](const Bytes& s, int, int, std::uint8_t* d) {
       return MIPTQuick6to24(s.data(), count(s), d);
     }},
    {"MIPTYVU9To24", AV_PIX_FMT_YUV410P, bytesYvu9, 0xFF,
     [](const Bytes& s, int w, int h, std::uint8_t* d) { return MIPTYVU9To24(s.data(), w, h, d); }},
    {"MIPTYUYVTo24", AV_PIX_FMT_YUYV422, bytesYuyv, 0xFF,
     [](const Bytes& s, int w, int h, std::uint8_t* d) { return MIPTYUYVTo24(s.data(), w, h, d); }},
    {"MIPTNV12To24", AV_PIX_FMT_NV12, bytesNv12, 0xFF,
     [](const Bytes& s, int w, int h, std::uint8_t* d) { return MIPTNV12To24(s.data(), w, h, d); }},
};

Bytes randomBytes(std::size_t n, std::uint8_t mask = 0xFF) {
  std::mt19937 rng(42);
  Bytes bytes(n);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(rng() & mask);
  }
  return bytes;
}

void setBytesProcessed(benchmark::State& state, std::size_t frameBytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frameBytes));
}

std::size_t outputBytes(FrameSize size) {
  return 3 * bytes8(size.width, size.height);
}

void benchConverter(benchmark::State& state, const Conversion& c, FrameSize size) {
  StartServer();
  const Bytes source = randomBytes(c.sourceBytes(size.width, size.height), c.sourceMask);
  Bytes destination(outputBytes(size));
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.convert(source, size.width, size.height, destination.data()));
    benchmark::ClobberMemory();
  }
  setBytesProcessed(state, destination.size());
}

/// The source planes of a frame as swscale takes them. YVU9 stores V before U; yuv410p lists U
/// first, so the plane pointers are swapped rather than the data.
void swsPlanes(const Conversion& c, const Bytes& source, FrameSize size,
               const std::uint8_t* planes[4], int strides[4]) {
  const int w = size.width;
  const int h = size.height;
  planes[0] = source.data();
  planes[1] = planes[2] = planes[3] = nullptr;
  strides[1] = strides[2] = strides[3] = 0;
  switch (c.swsFormat) {
  case AV_PIX_FMT_RGB555LE:
    strides[0] = 2 * w;
    break;
  case AV_PIX_FMT_YUV410P:
    strides[0] = w;
    planes[2] = source.data() + bytes8(w, h);     // V
    planes[1] = planes[2] + bytes8(w / 4, h / 4); // U
    strides[1] = strides[2] = w / 4;
    break;
  case AV_PIX_FMT_YUYV422:
    strides[0] = static_cast<int>(bytesYuyv(w, 1));
    break;
  case AV_PIX_FMT_NV12:
    strides[0] = w;
    planes[1] = source.data() + bytes8(w, h);
    strides[1] = 2 * ((w + 1) / 2);
    break;
  default:
    strides[0] = w;
    break;
  }
}

// Same-size conversions take swscale's unscaled paths; SWS_FAST_BILINEAR is its quickest setting
// for the rest.
void benchSwscale(benchmark::State& state, const Conversion& c, FrameSize size) {
  SwsContext* context =
      sws_getContext(size.width, size.height, c.swsFormat, size.width, size.height,
                     AV_PIX_FMT_BGR24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (context == nullptr) {
    state.SkipWithError("swscale cannot convert this format");
    return;
  }
  // swscale reads gray8 for the 4-bit converter: a source of one byte per pixel.
  const Bytes source =
      randomBytes(c.swsFormat == AV_PIX_FMT_GRAY8 ? bytes8(size.width, size.height)
                                                  : c.sourceBytes(size.width, size.height));
  Bytes destination(outputBytes(size));
  const std::uint8_t* planes[4];
  int strides[4];
  swsPlanes(c, source, size, planes, strides);
  // The YUV converters write bottom-up; swscale does the same with a negative stride.
  const bool flip = c.swsFormat == AV_PIX_FMT_YUV410P || c.swsFormat == AV_PIX_FMT_YUYV422 ||
                    c.swsFormat == AV_PIX_FMT_NV12;
  const int rowBytes = 3 * size.width;
  std::uint8_t* out[4] = {flip ? destination.data() +
                                     static_cast<std::ptrdiff_t>(rowBytes) * (size.height - 1)
                               : destination.data(),
                          nullptr, nullptr, nullptr};
  const int outStrides[4] = {flip ? -rowBytes : rowBytes, 0, 0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(sws_scale(context, planes, strides, 0, size.height, out, outStrides));
    benchmark::ClobberMemory();
  }
  setBytesProcessed(state, destination.size());
  sws_freeContext(context);
}

void benchMemcpy(benchmark::State& state, FrameSize size) {
  const Bytes source = randomBytes(outputBytes(size));
  Bytes destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  setBytesProcessed(state, destination.size());
}

constexpr FrameSize kMjpegSize{1920, 1080};
constexpr int kCaptureQuality = 75;

/// A camera's MJPEG frame of the size: a picture with detail, encoded as cameras do (4:2:2, a
/// high quality) and without its Huffman tables, as UVC cameras send it.
Bytes mjpegFrame(FrameSize size) {
  Bytes image = randomBytes(3 * bytes8(size.width, size.height));
  // Smooth the noise along rows, so the picture compresses like a scene rather than static.
  for (std::size_t i = 3; i < image.size(); ++i) {
    image[i] = static_cast<std::uint8_t>((image[i] + 7 * image[i - 3]) / 8);
  }
  tjhandle encoder = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long bytes = 0;
  tjCompress2(encoder, image.data(), size.width, 3 * size.width, size.height, TJPF_BGR, &out,
              &bytes, TJSAMP_422, 90, 0);
  Bytes file(out, out + bytes);
  tjFree(out);
  tjDestroy(encoder);
  // Drop every Huffman table segment before the scan.
  Bytes frame(file.begin(), file.begin() + 2);
  std::size_t at = 2;
  while (file[at + 1] != 0xDA) {
    const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
    if (file[at + 1] != 0xC4) {
      frame.insert(frame.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    }
    at += 2 + length;
  }
  frame.insert(frame.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return frame;
}

void benchMjpegPassThrough(benchmark::State& state) {
  const Bytes frame = mjpegFrame(kMjpegSize);
  Bytes file(frame.size() + KORRIN32_MJPEG_FILE_EXTRA);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MIPTMJPEGToJPEG(frame.data(), count(frame), file.data(),
                                             static_cast<int32_t>(file.size())));
    benchmark::ClobberMemory();
  }
}

// What the station does when it changes the pixels: decode, then encode at CaptureQuality.
void benchMjpegDecodeEncode(benchmark::State& state) {
  const Bytes frame = mjpegFrame(kMjpegSize);
  Bytes image(outputBytes(kMjpegSize));
  tjhandle encoder = tjInitCompress();
  Bytes file(tjBufSize(kMjpegSize.width, kMjpegSize.height, TJSAMP_420));
  for (auto _ : state) {
    MIPTMJPEGTo24(frame.data(), count(frame), kMjpegSize.width, kMjpegSize.height, image.data());
    unsigned char* out = file.data();
    unsigned long bytes = file.size();
    benchmark::DoNotOptimize(tjCompress2(
        encoder, image.data(), kMjpegSize.width, 3 * kMjpegSize.width, kMjpegSize.height, TJPF_BGR,
        &out, &bytes, TJSAMP_420, kCaptureQuality, TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC));
    benchmark::ClobberMemory();
  }
  tjDestroy(encoder);
}

const std::string kPassThroughName = "MJPEG/passthrough/" + kMjpegSize.label();
const std::string kDecodeEncodeName = "MJPEG/decode+encode/" + kMjpegSize.label();

std::string converterName(const Conversion& c, FrameSize size) {
  return std::string("Convert/") + c.name + "/korrin32/" + size.label();
}
std::string swscaleName(const Conversion& c, FrameSize size) {
  return std::string("Convert/") + c.name + "/swscale/" + size.label();
}
std::string memcpyName(FrameSize size) {
  return "Convert/memcpy/" + size.label();
}

void registerConversions() {
  benchmark::RegisterBenchmark(kPassThroughName.c_str(), benchMjpegPassThrough)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(kDecodeEncodeName.c_str(), benchMjpegDecodeEncode)
      ->Unit(benchmark::kMicrosecond);
  for (const FrameSize size : kFrameSizes) {
    benchmark::RegisterBenchmark(memcpyName(size).c_str(), benchMemcpy, size)
        ->Unit(benchmark::kMicrosecond);
    for (const Conversion& c : kConversions) {
      benchmark::RegisterBenchmark(converterName(c, size).c_str(), benchConverter, c, size)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(swscaleName(c, size).c_str(), benchSwscale, c, size)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

/// The console report, keeping each benchmark's CPU time per iteration for the summary: the
/// median of its repetitions, or its fastest run when there is no median (on a busy machine the
/// wall time also counts the time the benchmark waited for a core).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) {
        record(run);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printSummary() const {
    std::vector<std::string> lines;
    for (const FrameSize size : kFrameSizes) {
      for (const Conversion& c : kConversions) {
        const double ours = find(converterName(c, size));
        const double sws = find(swscaleName(c, size));
        const double copy = find(memcpyName(size));
        if (ours > 0) {
          std::array<char, 128> line{};
          std::snprintf(line.data(), line.size(),
                        "%-16s %-8s %8.2fus %8.2fus %8.2fus %8.2fx %8.2fx", c.name,
                        size.label().c_str(), ours, sws, copy, sws > 0 ? sws / ours : 0.0,
                        copy > 0 ? ours / copy : 0.0);
          lines.emplace_back(line.data());
        }
      }
    }
    const double passThrough = find(kPassThroughName);
    const double decodeEncode = find(kDecodeEncodeName);
    if (passThrough > 0 && decodeEncode > 0) {
      std::printf("\nMJPEG %s, CPU time per frame: pass-through %.2fus, decode and encode at "
                  "quality %d %.2fus: %.4fx (target <= 0.05x)\n",
                  kMjpegSize.label().c_str(), passThrough, kCaptureQuality, decodeEncode,
                  passThrough / decodeEncode);
    }
    if (lines.empty()) {
      return;
    }
    std::printf("\nConverters, CPU time per frame: speed-up over swscale and time relative to "
                "memcpy of the output. Targets: MIPT16to24 >= 6x swscale and <= 3x memcpy, "
                "MIPTYVU9To24 >= 6x swscale and <= 5x memcpy, MIPTYUYVTo24 and MIPTNV12To24 "
                ">= 6x swscale and <= 2x memcpy at 1920x1080, the grey converters <= 1.5x "
                "memcpy\n");
    std::printf("%-16s %-8s %10s %10s %10s %9s %9s\n", "converter", "frame", "korrin32", "swscale",
                "memcpy", "vs sws", "x memcpy");
    for (const std::string& line : lines) {
      std::printf("%s\n", line.c_str());
    }
  }

private:
  void record(const Run& run) {
    const double us = run.GetAdjustedCPUTime() *
                      benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                      benchmark::GetTimeUnitMultiplier(run.time_unit);
    const std::string name = run.run_name.str();
    if (run.run_type == Run::RT_Aggregate) {
      if (run.aggregate_name == "median") {
        medians_[name] = us;
      }
      return;
    }
    const auto [it, fresh] = fastest_.try_emplace(name, us);
    if (!fresh) {
      it->second = std::min(it->second, us);
    }
  }

  double find(const std::string& name) const {
    if (const auto median = medians_.find(name); median != medians_.end()) {
      return median->second;
    }
    const auto fastest = fastest_.find(name);
    return fastest == fastest_.end() ? 0.0 : fastest->second;
  }

  std::map<std::string, double> medians_;
  std::map<std::string, double> fastest_;
};

} // namespace

int main(int argc, char** argv) {
  registerConversions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
