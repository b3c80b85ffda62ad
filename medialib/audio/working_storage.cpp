#include "audio/working_storage.h"

#include <memory>

namespace korrin::audio {
namespace {

struct StorageDeleter {
  void operator()(WorkingStorage* storage) const {
    if (storage->speechCodec != nullptr) {
      gsm_destroy(storage->speechCodec);
    }
    delete storage;
  }
};

std::unique_ptr<WorkingStorage, StorageDeleter> storage;

} // namespace

void createWorkingStorage() {
  std::unique_ptr<WorkingStorage, StorageDeleter> fresh(new WorkingStorage);
  fresh->ring.resize(kRingSlots * kRingSlotBytes);
  fresh->resample.resize(kResampleBytes);
  fresh->speechDecode.resize(kSpeechDecodeBytes);
  fresh->playback.resize(kPlaybackBytes);
  fresh->speechCodec = gsm_create();
  storage = std::move(fresh);
}

void releaseWorkingStorage() { storage.reset(); }

WorkingStorage* workingStorage() { return storage.get(); }

} // namespace korrin::audio
