#include "audio/working_storage.h"

#include <new>

namespace korrin::audio {
namespace {

std::unique_ptr<WorkingStorage> storage;

} // namespace

void createWorkingStorage() {
  storage.reset();
  // StartServer reports no failure; the audio exports then answer as if it had not run.
  try {
    storage = std::make_unique<WorkingStorage>();
    if (!storage->speechCodec) {
      storage.reset();
    }
  } catch (const std::bad_alloc&) {
    storage.reset();
  }
}

void releaseWorkingStorage() {
  storage.reset();
}

WorkingStorage* workingStorage() {
  return storage.get();
}

} // namespace korrin::audio
