#include "engine/engine.h"

#include <atomic>
#include <cfenv>

#include "audio/working_storage.h"
#include "capture/image_buffer.h"

namespace korrin::engine {
namespace {

GreyTables tables;
std::atomic<EngineState> state{EngineState::Loaded};

void buildGreyTables() {
  for (std::size_t i = 0; i < tables.grey6.size(); ++i) {
    tables.grey6[i] = static_cast<std::uint8_t>(4 * i);
  }
  // Level 15 maps to 0 (black), not to 256 or 255; pictures of 4-bit cameras depend on it.
  for (std::size_t i = 0; i + 1 < tables.grey4.size(); ++i) {
    tables.grey4[i] = static_cast<std::uint8_t>(16 * (i + 1));
  }
  tables.grey4.back() = 0;
}

} // namespace

const GreyTables& greyTables() {
  return tables;
}

EngineState engineState() {
  return state.load();
}

void start() {
  buildGreyTables();
  audio::createWorkingStorage();
  // Hosts expect IEEE default results (inf, NaN) from the library's float arithmetic, never a trap.
  fedisableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void stop() {
  state.store(EngineState::Stopped);
  audio::releaseWorkingStorage();
  capture::releaseImageBuffer();
}

} // namespace korrin::engine
