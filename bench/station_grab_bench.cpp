// The station's grab and save at 1920 x 1080 over the real library and its virtual cameras,
// beside ffmpeg doing the same job in one long-running process, in one run:
//  - CPU per picture from YUYV at CaptureQuality 75, without and with a caption, against ffmpeg
//    reading the same raw frames from a pipe and writing one JPEG per frame at the -q:v whose
//    files come closest in size to the station's (chosen at the start of the run, printed);
//  - the MJPEG pass-through against decoding and encoding the same frames;
//  - the latency from the grab to the renamed file over 300 pictures.
// Every CPU figure is the whole process's (the station's) or the child's (ffmpeg's), all threads.
// The virtual camera renders its moving pattern inside the grab, a cost a real camera's driver
// does not have; BM_CameraGrab* measures it alone so that it can be told apart. The MJPEG camera
// replays ten frames it compressed once, as a real camera's frames arrive compressed by its
// hardware: its 5 to 7 ms of compressing a frame would otherwise bury the pass-through's own
// cost in the noise of two large figures subtracted.
#include <benchmark/benchmark.h>

#include "korrin32.h"
#include "ostrel32.h"
#include "station/grab_and_save.h"
#include "station/tests/camera_station.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vantelo;
using namespace vantelo::test;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kYuyvBytes = kWidth * kHeight * 2;
constexpr int kQuality = 75;
constexpr const char* kCaption = "%Y-%m-%d %H:%M:%S  Garden";
constexpr int kFfmpegFrames = 300;
constexpr int kLatencyPictures = 300;
/// Pictures per repetition of the CPU benchmarks: every call is a measured one.
constexpr int kPictures = 100;
/// Ten frames of the MJPEG camera, each compressed when first grabbed and then handed out again.
constexpr const char* kMjpegCamera = "virtual:mjpeg-1920x1080,replay=10";
constexpr int kReplayedFrames = 10;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Milliseconds of CPU per picture of every repetition, by benchmark.
std::map<std::string, std::vector<double>>& Figures() {
  static std::map<std::string, std::vector<double>> figures;
  return figures;
}

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// A station on `driver` writing at quality 75, with `caption` when given.
struct BenchStation {
  explicit BenchStation(const char* driver, const QString& caption = {}) : station(driver) {
    station.settings.CaptureQuality = kQuality;
    station.settings.Caption = caption;
    // The station sizes its buffers and the library's image buffer from the format at its
    // first grab; the direct grabs below need them sized too.
    if (ready()) {
      GrabAndSave(*station.ctx, false);
      // A replaying camera compresses its frames at their first grab, before the timing starts.
      for (int i = 0; i < kReplayedFrames; ++i) {
        MIPTVGrabFrame(station.ctx->state.CaptureWindowHandle);
      }
    }
  }
  bool ready() const { return station.started && station.ctx->state.VideoReady; }
  CameraStation station;
};

/// Times the station's writing grab, the whole process's CPU per picture.
void RunStation(benchmark::State& state, const char* driver, const QString& caption,
                const char* figure) {
  BenchStation bench(driver, caption);
  if (!bench.ready()) {
    state.SkipWithError("the virtual camera did not start");
    return;
  }
  int64_t bytes = 0;
  const double start = ProcessCpuSeconds();
  for (auto _ : state) {
    const auto written = GrabAndWrite(*bench.station.ctx, PictureKind::Interval);
    if (!written) {
      state.SkipWithError("no picture written");
      return;
    }
    bytes = QFileInfo(written->path).size();
  }
  const double perPicture =
      (ProcessCpuSeconds() - start) * 1e3 / static_cast<double>(state.iterations());
  Figures()[figure].push_back(perPicture);
  state.counters["cpu_ms_per_picture"] = perPicture;
  state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}

void BM_StationYuyv1080p(benchmark::State& state) {
  RunStation(state, "virtual:yuyv-1920x1080", {}, "station YUYV");
}
BENCHMARK(BM_StationYuyv1080p)
    ->MeasureProcessCPUTime()
    ->Iterations(kPictures)
    ->Unit(benchmark::kMillisecond);

void BM_StationYuyv1080pCaption(benchmark::State& state) {
  RunStation(state, "virtual:yuyv-1920x1080", QString::fromLatin1(kCaption),
             "station YUYV caption");
}
BENCHMARK(BM_StationYuyv1080pCaption)
    ->MeasureProcessCPUTime()
    ->Iterations(kPictures)
    ->Unit(benchmark::kMillisecond);

void BM_StationMjpeg1080pPassThrough(benchmark::State& state) {
  RunStation(state, kMjpegCamera, {}, "MJPEG pass-through");
}
BENCHMARK(BM_StationMjpeg1080pPassThrough)
    ->MeasureProcessCPUTime()
    ->Iterations(kPictures)
    ->Unit(benchmark::kMillisecond);

/// What the station does with an MJPEG frame whose pixels it changes, without the change: the
/// same grab, the frame decoded to 24 bits where the library holds it and encoded at quality 75
/// into the file.
void BM_StationMjpeg1080pDecodeEncode(benchmark::State& state) {
  BenchStation bench(kMjpegCamera);
  if (!bench.ready()) {
    state.SkipWithError("the virtual camera did not start");
    return;
  }
  StationState& s = bench.station.ctx->state;
  std::vector<uint8_t> picture(size_t{kWidth} * kHeight * 3);
  const QByteArray path = QFile::encodeName(bench.station.imagePath());
  const MIPTVImageReader decode = [](const uint8_t* frame, int32_t length, void* into) {
    return MIPTMJPEGTo24(frame, length, kWidth, kHeight, static_cast<uint8_t*>(into));
  };
  const double start = ProcessCpuSeconds();
  for (auto _ : state) {
    MIPTVGrabFrame(s.CaptureWindowHandle);
    if (MIPTVReadImage(decode, picture.data()) <= 0 ||
        CompressImageToJPEG(picture.data(), kWidth, kHeight, kQuality, path.constData()) !=
            OSTREL32_OK) {
      state.SkipWithError("the frame was not decoded and written");
      return;
    }
  }
  const double perPicture =
      (ProcessCpuSeconds() - start) * 1e3 / static_cast<double>(state.iterations());
  Figures()["MJPEG decode and encode"].push_back(perPicture);
  state.counters["cpu_ms_per_picture"] = perPicture;
}
BENCHMARK(BM_StationMjpeg1080pDecodeEncode)
    ->MeasureProcessCPUTime()
    ->Iterations(kPictures)
    ->Unit(benchmark::kMillisecond);

/// The virtual camera's own share of every grab: rendering the frame (for the YUYV camera) or
/// copying a replayed one out (MJPEG) and handing it over into the library's image buffer.
void RunCameraGrab(benchmark::State& state, const char* driver, const char* figure) {
  BenchStation bench(driver);
  if (!bench.ready()) {
    state.SkipWithError("the virtual camera did not start");
    return;
  }
  const double start = ProcessCpuSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(MIPTVGrabFrame(bench.station.ctx->state.CaptureWindowHandle));
  }
  Figures()[figure].push_back((ProcessCpuSeconds() - start) * 1e3 /
                              static_cast<double>(state.iterations()));
}

void BM_CameraGrabYuyv1080p(benchmark::State& state) {
  RunCameraGrab(state, "virtual:yuyv-1920x1080", "virtual camera grab YUYV");
}
BENCHMARK(BM_CameraGrabYuyv1080p)
    ->MeasureProcessCPUTime()
    ->Iterations(kPictures)
    ->Unit(benchmark::kMillisecond);

void BM_CameraGrabMjpeg1080p(benchmark::State& state) {
  RunCameraGrab(state, kMjpegCamera, "virtual camera grab MJPEG");
}
BENCHMARK(BM_CameraGrabMjpeg1080p)
    ->MeasureProcessCPUTime()
    ->Iterations(kPictures)
    ->Unit(benchmark::kMillisecond);

/// Raw YUYV frames from the virtual camera, as ffmpeg is fed them: a second of the moving
/// pattern, so that ffmpeg does not encode one frame over and over.
const std::vector<std::vector<uint8_t>>& RawFrames() {
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> out;
    BenchStation bench("virtual:yuyv-1920x1080");
    for (int i = 0; bench.ready() && i < 30; ++i) {
      std::vector<uint8_t> frame(kYuyvBytes);
      MIPTVGrabFrame(bench.station.ctx->state.CaptureWindowHandle);
      if (MIPTVGetImage(frame.data(), kYuyvBytes) == kYuyvBytes) {
        out.push_back(std::move(frame));
      }
    }
    return out;
  }();
  return frames;
}

/// Runs ffmpeg on `count` raw frames written into its standard input; its CPU seconds (user and
/// system, every thread), or a negative number when it failed.
double RunFfmpeg(int quality, int count, const std::string& output) {
  const auto& frames = RawFrames();
  if (frames.empty()) {
    return -1;
  }
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    return -1;
  }
  const std::string q = std::to_string(quality);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt",
           "yuyv422", "-s", "1920x1080", "-i", "pipe:", "-pix_fmt", "yuvj420p", "-q:v", q.c_str(),
           "-update", "1", "-y", output.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  bool ok = pid > 0;
  for (int i = 0; ok && i < count; ++i) {
    const auto& frame = frames[static_cast<size_t>(i) % frames.size()];
    size_t done = 0;
    while (ok && done < frame.size()) {
      const ssize_t n = write(in[1], frame.data() + done, frame.size() - done);
      ok = n > 0 || (n < 0 && errno == EINTR);
      done += n > 0 ? static_cast<size_t>(n) : 0;
    }
  }
  close(in[1]);
  if (pid <= 0) {
    return -1;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// ffmpeg's -q:v whose file of the first frame comes closest in size to the station's picture of
/// the same frame at quality 75.
int MatchingFfmpegQuality() {
  static const int quality = [] {
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.jpg"));
    const auto& frames = RawFrames();
    if (frames.empty()) {
      return 0;
    }
    std::vector<uint8_t> picture(size_t{kWidth} * kHeight * 3);
    MIPTYUYVTo24(frames[0].data(), kWidth, kHeight, picture.data());
    CompressImageToJPEG(picture.data(), kWidth, kHeight, kQuality,
                        QFile::encodeName(ours).constData());
    const double target = static_cast<double>(QFileInfo(ours).size());
    std::printf("JPEG of the first frame at CaptureQuality %d: %.0f bytes\n", kQuality, target);
    int best = 0;
    double bestDistance = 0;
    for (int q = 2; q <= 12; ++q) {
      const QString theirs = dir.filePath(QStringLiteral("ffmpeg%1.jpg").arg(q));
      if (RunFfmpeg(q, 1, QFile::encodeName(theirs).toStdString()) < 0) {
        return 0;
      }
      const double size = static_cast<double>(QFileInfo(theirs).size());
      std::printf("  ffmpeg -q:v %2d: %.0f bytes (%.2f x)\n", q, size, size / target);
      if (best == 0 || std::abs(size - target) < bestDistance) {
        best = q;
        bestDistance = std::abs(size - target);
      }
    }
    std::printf("ffmpeg runs at -q:v %d\n", best);
    std::fflush(stdout);
    return best;
  }();
  return quality;
}

void BM_FfmpegYuyv1080p(benchmark::State& state) {
  const int quality = MatchingFfmpegQuality();
  if (quality == 0) {
    state.SkipWithError("ffmpeg did not run");
    return;
  }
  QTemporaryDir dir;
  const std::string output =
      QFile::encodeName(dir.filePath(QStringLiteral("out.jpg"))).toStdString();
  double cpu = 0;
  for (auto _ : state) {
    cpu = RunFfmpeg(quality, kFfmpegFrames, output);
    if (cpu < 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    state.SetIterationTime(cpu);
  }
  const double perPicture = cpu * 1e3 / kFfmpegFrames;
  Figures()["ffmpeg YUYV"].push_back(perPicture);
  state.counters["cpu_ms_per_picture"] = perPicture;
  state.counters["q_v"] = quality;
}
BENCHMARK(BM_FfmpegYuyv1080p)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// Wall time from the grab to the picture renamed into place (GrabAndWrite returns once the
/// renamed file is synced), over 300 pictures of the YUYV camera without a caption.
void BM_StationYuyv1080pLatency(benchmark::State& state) {
  BenchStation bench("virtual:yuyv-1920x1080");
  if (!bench.ready()) {
    state.SkipWithError("the virtual camera did not start");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    for (int i = 0; i < kLatencyPictures; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (!GrabAndWrite(*bench.station.ctx, PictureKind::Interval)) {
        state.SkipWithError("no picture written");
        return;
      }
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double share) {
    return ms[std::min(ms.size() - 1,
                       static_cast<size_t>(std::ceil(share * static_cast<double>(ms.size()))) - 1)];
  };
  Figures()["latency p50"].push_back(at(0.50));
  Figures()["latency p99"].push_back(at(0.99));
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_StationYuyv1080pLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

void PrintSummary() {
  auto m = [](const char* name) { return Median(Figures()[name]); };
  std::printf("\nMedians over the repetitions, CPU per 1920 x 1080 picture:\n");
  for (const char* name :
       {"station YUYV", "station YUYV caption", "ffmpeg YUYV", "virtual camera grab YUYV",
        "MJPEG pass-through", "MJPEG decode and encode", "virtual camera grab MJPEG"}) {
    std::printf("  %-26s %8.3f ms\n", name, m(name));
  }
  auto ratio = [&](const char* what, double a, double b, double target) {
    if (a > 0 && b > 0) {
      std::printf("%-58s %7.4f x (target at most %.2f: %s)\n", what, a / b, target,
                  a / b <= target ? "met" : "not met");
    }
  };
  // The station's own share: its grab less the virtual camera's rendering of the frame.
  const double yuyv = m("station YUYV") - m("virtual camera grab YUYV");
  const double caption = m("station YUYV caption") - m("virtual camera grab YUYV");
  const double pass = m("MJPEG pass-through") - m("virtual camera grab MJPEG");
  const double decode = m("MJPEG decode and encode") - m("virtual camera grab MJPEG");
  ratio("station YUYV / ffmpeg, the camera's rendering included", m("station YUYV"),
        m("ffmpeg YUYV"), 0.5);
  ratio("station YUYV / ffmpeg, the station's own share", yuyv, m("ffmpeg YUYV"), 0.5);
  ratio("with a caption / without, the camera's rendering included", m("station YUYV caption"),
        m("station YUYV"), 1.2);
  ratio("with a caption / without, the station's own share", caption, yuyv, 1.2);
  ratio("MJPEG pass-through / decode and encode, rendering included", m("MJPEG pass-through"),
        m("MJPEG decode and encode"), 0.05);
  ratio("MJPEG pass-through / decode and encode, the station's own", pass, decode, 0.05);
  if (m("latency p99") > 0) {
    std::printf("grab to renamed file over %d pictures: p50 %.1f ms, p99 %.1f ms (target at most "
                "60: %s)\n",
                kLatencyPictures, m("latency p50"), m("latency p99"),
                m("latency p99") <= 60 ? "met" : "not met");
  }
}

} // namespace

int main(int argc, char** argv) {
  // Captions are drawn with the GUI module's fonts; no display is needed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  signal(SIGPIPE, SIG_IGN);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
