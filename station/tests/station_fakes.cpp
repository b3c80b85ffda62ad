#include "station_fakes.h"

#include <cstdlib>

namespace vantelo::test {

StationState StationRecorders::buildContext(Settings& settings, FtpControl& ftp, DialUpControl& ras,
                                            const QString& programDirectory) {
  MemoryStore empty;
  StationState loaded;
  LoadSettings(settings, loaded, empty, ras);
  ctx = std::make_unique<StationContext>(StationContext{
      StationState{}, settings, ftp, ras, sound, serial, shell, messages, view, programDirectory});
  return loaded;
}

TestStation::TestStation() {
  ctx->state.LinkUp = buildContext(settings, ftp, dialup, programDirectory.path()).LinkUp;
}

void UseDrivers(const char* drivers) {
  ::setenv("KORRIN32_DRIVERS", drivers, 1);
}

} // namespace vantelo::test
