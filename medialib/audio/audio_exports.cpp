/*
 * Gives hosts the C entry points for recording, playback and down-sampling. Recording and playback
 * calls go through withStorage to the recorder or player in the working storage, and answer
 * KORRIN32_ERR_NOT_STARTED while there is none. Device numbers and the threshold live in atomics
 * outside that storage, so they can be set before StartServer. InitAudioIn reads the input device
 * number at the moment it opens the recorder, so the host selects the device first.
 */
#include "korrin32.h"

#include <atomic>
#include <span>

#include "audio/record_ring.h"
#include "audio/resampler.h"
#include "audio/working_storage.h"

using korrin::audio::WorkingStorage;
using korrin::audio::workingStorage;

namespace {

// Library-global values that need no engine: they keep what the host set across StartServer and
// StopServer, from the initial values on.
std::atomic<std::int32_t> inputDevice{-1};
std::atomic<std::int32_t> outputDevice{-1};
std::atomic<std::int32_t> audioThreshold{5};

// Runs `use` on the storage, or answers KORRIN32_ERR_NOT_STARTED outside StartServer..StopServer.
template <typename Use> std::int32_t withStorage(Use use) {
  WorkingStorage* storage = workingStorage();
  return storage == nullptr ? KORRIN32_ERR_NOT_STARTED : use(*storage);
}

} // namespace

extern "C" {

// Any nonzero queryOnly counts as true. A device number stored after this call has no effect on
// it, only on a later InitAudioIn.
int32_t InitAudioIn(int32_t /*unused*/, int32_t queryOnly) {
  return withStorage([queryOnly](WorkingStorage& s) {
    return s.recorder.open(inputDevice.load(), queryOnly != 0);
  });
}

int32_t GetAudioIn(uint8_t* packet) {
  // The pointer is checked before the storage, so a null packet is refused even when the server is
  // not started.
  if (packet == nullptr) {
    return KORRIN32_ERR_REFUSED;
  }
  return withStorage([packet](WorkingStorage& s) { return s.recorder.packet(packet); });
}

int32_t StatusAudioIn(void) {
  return withStorage([](WorkingStorage& s) { return s.recorder.waiting(); });
}

int32_t GetAudioStats(int32_t* maximum, int32_t* minimum, int32_t* average) {
  return withStorage([=](WorkingStorage& s) {
    const korrin::audio::AudioStats stats = s.recorder.stats();
    // Each output is optional: a null pointer skips that value and the others are still written.
    for (auto [out, value] : {std::pair{maximum, stats.maximum}, std::pair{minimum, stats.minimum},
                              std::pair{average, stats.average}}) {
      if (out != nullptr) {
        *out = value;
      }
    }
    return 0;
  });
}

int32_t ResetAudioIn(void) {
  return withStorage([](WorkingStorage& s) { return s.recorder.reset(); });
}

int32_t XCloseAudioIn(void) {
  return withStorage([](WorkingStorage& s) { return s.recorder.close(false); });
}

int32_t CloseAudioIn(void) {
  return withStorage([](WorkingStorage& s) { return s.recorder.close(true); });
}

// The number is stored unchecked, so success here does not mean that such a device exists.
int32_t SetCurrWaveInDev(int32_t device) {
  inputDevice.store(device);
  return 0;
}

int32_t GetCurrWaveInDev(void) {
  return inputDevice.load();
}

// Only the low 16 bits of the type count: 65537 reaches the recorder as 1.
int32_t SetAudioType(int32_t type) {
  return withStorage(
      [type](WorkingStorage& s) { return s.recorder.setType(static_cast<int16_t>(type)); });
}

// Both ends of 0..100 are accepted; a refused value leaves the earlier threshold in place.
int32_t SetAudioThreshold(int32_t threshold) {
  if (threshold < 0 || threshold > 100) {
    return KORRIN32_ERR_REFUSED;
  }
  audioThreshold.store(threshold);
  return 0;
}

int32_t InitAudioOut(int32_t /*unused*/) {
  return withStorage([](WorkingStorage& s) { return s.player.open(); });
}

int32_t PlayAudioOut(const uint8_t* packet) {
  if (packet == nullptr) {
    return KORRIN32_ERR_REFUSED;
  }
  return withStorage([packet](WorkingStorage& s) { return s.player.play(packet); });
}

int32_t StatusAudioOut(void) {
  return withStorage([](WorkingStorage& s) { return s.player.playing(); });
}

int32_t AudioOutBuffers(void) {
  return withStorage([](WorkingStorage& s) { return s.player.queuedBuffers(); });
}

int32_t StopAudioOut(void) {
  return withStorage([](WorkingStorage& s) { return s.player.stop(); });
}

int32_t CloseAudioOut(void) {
  return withStorage([](WorkingStorage& s) { return s.player.close(); });
}

int32_t SetCurrWaveOutDev(int32_t device) {
  outputDevice.store(device);
  return 0;
}

int32_t GetCurrWaveOutDev(void) {
  return outputDevice.load();
}

int32_t PMAudioDownSample(const uint8_t* source, uint8_t* destination, int32_t sourceCount,
                          int32_t destinationCount) {
  // The result must be strictly shorter than the source: 11025 to 8000 samples passes, 8000 to
  // 8000 is refused. These checks also force sourceCount to be at least 2, so neither cast to
  // size_t below can meet a negative count.
  if (source == nullptr || destination == nullptr || destinationCount < 1 ||
      destinationCount >= sourceCount) {
    return KORRIN32_ERR_REFUSED;
  }
  return korrin::audio::downSample(
      std::span(source, static_cast<std::size_t>(sourceCount)),
      std::span(destination, static_cast<std::size_t>(destinationCount)));
}

} // extern "C"
