// Motion detection alone on 1920 x 1080 frames at 10 analysed frames a second: what one analysed
// frame costs from YUYV and from MJPEG, as a share of one core, beside what the same detector
// would cost on the whole picture (every pixel of the luma, a JPEG decoded at full size); and
// from the small 24-bit camera whose station the detector costs most beside.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <chrono>
#include <vector>

#include "motion/background_model.h"
#include "motion/frame_sampler.h"
#include "motion/motion_detector.h"
#include "platform/scene_frames.h"
#include "platform/test_scene.h"

namespace {

using korrin::platform::findTestScene;
using korrin::platform::SceneFrames;
using korrin::platform::TestScene;
using vantelo::motion::BackgroundModel;
using vantelo::motion::Frame;
using vantelo::motion::FrameFormat;
using vantelo::motion::FrameSampler;
using vantelo::motion::GreyImage;
using vantelo::motion::MotionDetector;
using vantelo::motion::Pace;
using vantelo::motion::SampleStatus;

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr std::int32_t kSmallWidth = 320;
constexpr std::int32_t kSmallHeight = 240;
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
constexpr std::int32_t kFrames = 20; // two seconds of a crossing object, cycled
constexpr double kFrameSeconds = 0.1;
constexpr int kJpegQuality = 85;

// A few seconds of the crossing scene as YUYV frames, the object in view.
const std::vector<std::vector<std::uint8_t>>& yuyvFrames() {
  static const auto frames = [] {
    const TestScene scene(*findTestScene("object-medium"), kWidth, kHeight, 1);
    std::vector<std::vector<std::uint8_t>> out;
    for (std::int32_t n = 0; n < kFrames; ++n) {
      std::vector<std::uint8_t> frame(kPixels * 2);
      if (!scene.renderYuyv(static_cast<std::uint32_t>(n),
                            TestScene::FirstCrossing + n * kFrameSeconds, frame)) {
        std::abort();
      }
      out.push_back(std::move(frame));
    }
    return out;
  }();
  return frames;
}

// The same frames as a camera's MJPEG: colour (a tint across the picture, so the chroma is not
// empty), 4:2:2, quality 85.
const std::vector<std::vector<std::uint8_t>>& jpegFrames() {
  static const auto frames = [] {
    tjhandle encoder = tjInitCompress();
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> rgb(kPixels * 3);
    for (const auto& yuyv : yuyvFrames()) {
      for (std::size_t i = 0; i < kPixels; ++i) {
        const int level = yuyv[2 * i];
        const int tint = static_cast<int>(i % kWidth) * 40 / kWidth - 20;
        rgb[3 * i] = static_cast<std::uint8_t>(std::clamp(level + tint, 0, 255));
        rgb[3 * i + 1] = static_cast<std::uint8_t>(level);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(std::clamp(level - tint, 0, 255));
      }
      unsigned char* jpeg = nullptr;
      unsigned long size = 0;
      if (tjCompress2(encoder, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_422,
                      kJpegQuality, 0) != 0) {
        std::abort();
      }
      out.emplace_back(jpeg, jpeg + size);
      tjFree(jpeg);
    }
    tjDestroy(encoder);
    return out;
  }();
  return frames;
}

// The crossing as a 320 x 240 24-bit camera delivers it (bottom-up rows).
const std::vector<std::vector<std::uint8_t>>& smallBitmapFrames() {
  static const auto frames = [] {
    SceneFrames scene({kSmallWidth, kSmallHeight, 24, 0, korrin::platform::FrameLayout::Bgr24},
                      *findTestScene("object-medium"));
    std::vector<std::vector<std::uint8_t>> out;
    for (std::int32_t n = 0; n < kFrames; ++n) {
      const auto frame =
          scene.render(static_cast<std::uint32_t>(n), TestScene::FirstCrossing + n * kFrameSeconds);
      out.emplace_back(frame.begin(), frame.end());
    }
    return out;
  }();
  return frames;
}

// The share of one core that analysing 10 frames a second costs, in percent.
void reportCoreShare(benchmark::State& state) {
  state.counters["core_percent_at_10fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds / 100.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void detect(benchmark::State& state, FrameFormat format,
            const std::vector<std::vector<std::uint8_t>>& frames, std::int32_t width = kWidth,
            std::int32_t height = kHeight) {
  FrameSampler sampler;
  MotionDetector detector({});
  GreyImage picture;
  std::int64_t number = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto& frame = frames[static_cast<std::size_t>(number % kFrames)];
    if (sampler.sample({format, width, height, frame}, picture) != SampleStatus::Ok) {
      state.SkipWithError("the frame does not sample");
      return;
    }
    benchmark::DoNotOptimize(detector.analyse(picture, std::chrono::milliseconds{number * 100}));
    bytes += frame.size();
    ++number;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["frame_bytes"] = static_cast<double>(frames.front().size());
  reportCoreShare(state);
}

void BM_DetectFromYuyv1080p(benchmark::State& state) {
  detect(state, FrameFormat::Yuyv, yuyvFrames());
}
BENCHMARK(BM_DetectFromYuyv1080p);

void BM_DetectFromMjpeg1080p(benchmark::State& state) {
  detect(state, FrameFormat::Mjpeg, jpegFrames());
}
BENCHMARK(BM_DetectFromMjpeg1080p);

void BM_DetectFromBgr24_320x240(benchmark::State& state) {
  detect(state, FrameFormat::Bgr24BottomUp, smallBitmapFrames(), kSmallWidth, kSmallHeight);
}
BENCHMARK(BM_DetectFromBgr24_320x240);

// The same background model on every pixel of the picture, as a detector that works on the
// camera's own size does; the luma is read out of YUYV first.
void BM_WholePictureFromYuyv1080p(benchmark::State& state) {
  BackgroundModel model;
  GreyImage picture;
  picture.resize(kWidth, kHeight);
  const std::vector<std::uint8_t> watched(kPixels, 1);
  std::int64_t number = 0;
  for (auto _ : state) {
    const auto& frame = yuyvFrames()[static_cast<std::size_t>(number % kFrames)];
    for (std::size_t i = 0; i < kPixels; ++i) {
      picture.pixels[i] = frame[2 * i];
    }
    if (number == 0) {
      model.start(picture);
    }
    benchmark::DoNotOptimize(model.compare(picture, watched));
    model.learn(picture, Pace::Settled);
    ++number;
  }
  reportCoreShare(state);
}
BENCHMARK(BM_WholePictureFromYuyv1080p);

// Decoding each MJPEG frame at full size in grey, before any detection.
void BM_FullDecodeMjpeg1080p(benchmark::State& state) {
  tjhandle decoder = tjInitDecompress();
  std::vector<std::uint8_t> grey(kPixels);
  std::int64_t number = 0;
  for (auto _ : state) {
    const auto& jpeg = jpegFrames()[static_cast<std::size_t>(number % kFrames)];
    if (tjDecompress2(decoder, jpeg.data(), static_cast<unsigned long>(jpeg.size()), grey.data(),
                      kWidth, kWidth, kHeight, TJPF_GRAY, 0) != 0) {
      state.SkipWithError("the frame does not decode");
      break;
    }
    benchmark::DoNotOptimize(grey.data());
    ++number;
  }
  tjDestroy(decoder);
  reportCoreShare(state);
}
BENCHMARK(BM_FullDecodeMjpeg1080p);

} // namespace

BENCHMARK_MAIN();
