#include "station_fakes.h"

#include <cstdlib>

namespace vantelo::test {

TestStation::TestStation() {
  MemoryStore empty;
  StationState scratch;
  LoadSettings(settings, scratch, empty, dialup, programDirectory.path());
  ctx = std::make_unique<StationContext>(StationContext{StationState{}, settings, ftp, dialup,
                                                        sound, serial, shell, messages, view,
                                                        programDirectory.path()});
  ctx->state.LinkUp = scratch.LinkUp;
}

void UseDrivers(const char* drivers) {
  ::setenv("KORRIN32_DRIVERS", drivers, 1);
}

} // namespace vantelo::test
