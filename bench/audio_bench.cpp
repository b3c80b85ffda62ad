// Korrin32 audio: GSM coding through the library against libgsm called directly, the differential
// code, and GetAudioIn per packet type (recording from a file-backed ALSA PCM, which nothing
// paces, so a recorded slot is always waiting).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gsm.h>
#include <unistd.h>

#include "audio/companding.h"
#include "korrin32.h"

namespace {

// Written once in main, before the benchmarks run; BM_GetAudioIn reads it to skip itself when
// capture did not open.
bool recording = false;

// Unsigned 8-bit samples of a 440 Hz sine at 11025 Hz, centred on 128. The amplitude of 90 keeps
// values between 38 and 218, so the cast never wraps; one period is about 25 samples.
std::vector<std::uint8_t> toneSamples(std::size_t count) {
  std::vector<std::uint8_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::uint8_t>(
        128.0 + 90.0 * std::sin(2.0 * 3.14159265 * 440.0 * static_cast<double>(i) / 11025.0));
  }
  return samples;
}

void BM_PMCompressAudioGSM(benchmark::State& state) {
  const auto samples = toneSamples(8000);
  // GSM codes 160 samples into 33 bytes, so 8000 samples make 50 frames and 50 * 33 = 1650 bytes.
  std::vector<std::uint8_t> frames(1650);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PMCompressAudioGSM(samples.data(), 8000, frames.data()));
  }
  // Items are samples, so rates compare directly between benchmarks that code 8000 samples and
  // those that code 11025.
  state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_PMCompressAudioGSM);

// The same 8000 samples, already converted to the codec's 16-bit samples, straight into libgsm:
// the floor for the library's call.
void BM_GsmEncodeDirect(benchmark::State& state) {
  const auto samples = toneSamples(8000);
  std::vector<gsm_signal> wide(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    wide[i] = korrin::audio::sample8To16(samples[i]);
  }
  // One codec serves all iterations: its creation stays out of the timing, and its predictor state
  // carries on from one pass to the next.
  gsm codec = gsm_create();
  std::vector<gsm_byte> frames(1650);
  for (auto _ : state) {
    for (std::size_t frame = 0; frame < 50; ++frame) {
      gsm_encode(codec, wide.data() + frame * 160, frames.data() + frame * 33);
    }
    benchmark::DoNotOptimize(frames.data());
  }
  gsm_destroy(codec);
  state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_GsmEncodeDirect);

void BM_CompressAudio(benchmark::State& state) {
  const auto samples = toneSamples(11025);
  std::vector<std::uint8_t> work(samples.size());
  // Room for 10 bits a sample plus 10 more: for 11025 samples that is 110260 bits, which the
  // division cuts to 13782 bytes and the final 1 rounds up to 13783.
  std::vector<std::uint8_t> coded((samples.size() * 10 + 10) / 8 + 1);
  for (auto _ : state) {
    // Each iteration starts from the untouched tone, whatever the call does to its buffer. The
    // copy is timed too, but allocates nothing because the sizes match.
    work = samples;
    benchmark::DoNotOptimize(CompressAudio(work.data(), 11025, 0, coded.data(), 0));
  }
  state.SetItemsProcessed(state.iterations() * 11025);
}
BENCHMARK(BM_CompressAudio);

void BM_DecompressAudio(benchmark::State& state) {
  auto samples = toneSamples(11025);
  std::vector<std::uint8_t> coded((samples.size() * 10 + 10) / 8 + 1);
  // Coded once, outside the timed loop, so only decoding is measured.
  CompressAudio(samples.data(), 11025, 0, coded.data(), 0);
  std::vector<std::uint8_t> decoded(11025);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecompressAudio(coded.data(), 0, decoded.data(), 11025));
  }
  state.SetItemsProcessed(state.iterations() * 11025);
}
BENCHMARK(BM_DecompressAudio);

void BM_GetAudioIn(benchmark::State& state) {
  if (!recording) {
    state.SkipWithError("no ALSA capture");
    return;
  }
  const auto type = static_cast<std::int32_t>(state.range(0));
  SetAudioType(type);
  std::vector<std::uint8_t> packet(4 + 11025);
  // Slots recorded under the previous type are drained first.
  while (GetAudioIn(packet.data()) <= 0 || packet[0] != type) {
  }
  // An iteration lasts until one packet is delivered, so calls that return nothing count towards
  // its time.
  for (auto _ : state) {
    while (GetAudioIn(packet.data()) <= 0) {
    }
  }
  state.SetLabel("type " + std::to_string(type));
}
BENCHMARK(BM_GetAudioIn)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(6)->Arg(7)->Arg(8);

// Capture from a file of tone, playback into nothing, in a private ALSA configuration.
std::filesystem::path writeAlsaConfiguration() {
  // The process id keeps the files of simultaneous runs apart.
  const auto directory =
      std::filesystem::temp_directory_path() / ("korrin-audio-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const auto tone = toneSamples(11025 * 4);
  // The temporary stream closes at the end of the statement, so the tone is on disk before ALSA
  // opens it.
  std::ofstream(directory / "in.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size()));
  std::ofstream(directory / "asound.conf")
      << "pcm.!default { type asym\n"
      << "  playback.pcm { type null }\n"
      << "  capture.pcm { type file slave.pcm { type null } file \"/dev/null\" infile \""
      << (directory / "in.raw").string() << "\" format \"raw\" } }\n";
  setenv("ALSA_CONFIG_PATH", (directory / "asound.conf").c_str(), 1);
  return directory;
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Must precede InitAudioIn, since ALSA finds the file-backed device through the environment
  // variable set here.
  const auto directory = writeAlsaConfiguration();
  StartServer();
  recording = InitAudioIn(0, 0) == 0;
  benchmark::RunSpecifiedBenchmarks();
  CloseAudioIn();
  StopServer();
  benchmark::Shutdown();
  // Removed last, once capture from in.raw has been closed.
  std::filesystem::remove_all(directory);
  return 0;
}
