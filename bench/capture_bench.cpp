// The capture session's costs: one grab plus MIPTVGetImage of a 320 x 240 24-bit virtual frame
// against a memcpy of the frame's size (the pattern generator must not dominate), and the CPU a
// host spends idling with preview at 5 frames per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <vector>

#include "korrin32.h"

namespace {

constexpr int32_t kFrameBytes = 320 * 240 * 3;

/// A capture window connected to the 320 x 240 24-bit virtual camera.
struct Session {
  Session() {
    setenv("KORRIN32_DRIVERS", "virtual:rgb24-320x240", 1);
    char name[80], version[80];
    MIPTGetVideoDriverDesc(0, name, version);
    MIPTVInitImageBuf(kFrameBytes);
    window = MIPTVCreateCaptureWindow(0, 0, 160, 120, 0, 10);
    MIPTVDriverConnect(window, 0, nullptr);
    MIPTVInitCapture(0, 0);
  }
  ~Session() { MIPTVCloseCapture(window); }
  int32_t window = 0;
};

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> source(kFrameBytes, 1), destination(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame);

void BM_GrabAndGetImage(benchmark::State& state) {
  Session session;
  std::vector<uint8_t> picture(kFrameBytes);
  for (auto _ : state) {
    MIPTVGrabFrame(session.window);
    benchmark::DoNotOptimize(MIPTVGetImage(picture.data(), kFrameBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_GrabAndGetImage);

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A host loop that waits on the dispatch descriptor and dispatches, with preview at 5 frames a
// second (scaled into a 160 x 120 window); reports CPU time per second of wall time.
void BM_IdlePreview5fps(benchmark::State& state) {
  Session session;
  MIPTVPreviewScale(session.window);
  MIPTVPreviewRate(session.window, 5);
  MIPTVPreview(session.window, 1);
  pollfd p{MIPTPlatformDispatchFd(), POLLIN, 0};
  double cpu = 0;
  double wall = 0;
  int frames = 0;
  for (auto _ : state) {
    const double cpuStart = processCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const auto end = wallStart + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      if (poll(&p, 1, 100) > 0) {
        frames += MIPTPlatformDispatch();
      }
    }
    cpu += processCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
  state.counters["frames_per_second"] = frames / wall;
}
BENCHMARK(BM_IdlePreview5fps)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
