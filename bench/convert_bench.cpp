// The Korrin32 converters against libswscale doing the same conversion on the same frame, and
// against memcpy of the output size, the physical limit of any converter that writes its output
// once. After the runs a summary prints the ratios.
#include <benchmark/benchmark.h>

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

constexpr FrameSize kFrameSizes[] = {{320, 240}, {160, 120}};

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
  // The YVU9 converter writes bottom-up; swscale does the same with a negative stride.
  const bool flip = c.swsFormat == AV_PIX_FMT_YUV410P;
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
    if (lines.empty()) {
      return;
    }
    std::printf("\nConverters, CPU time per frame: speed-up over swscale and time relative to "
                "memcpy of the output. Targets: MIPT16to24 >= 6x swscale and <= 3x memcpy, "
                "MIPTYVU9To24 >= 6x swscale and <= 5x memcpy, the grey converters <= 1.5x "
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
