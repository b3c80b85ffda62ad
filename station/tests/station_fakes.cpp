#include "station_fakes.h"

#include <cstdlib>

namespace vantelo::test {

void StationRecorders::buildContext(Settings& settings, FtpControl& ftp, DialUpControl& ras,
                                    const QString& programDirectory) {
  LoadSettings(settings, MemoryStore());
  ctx = std::make_unique<StationContext>(StationContext{StationState{}, settings, ftp, ras, sound,
                                                        serial, shell, messages, view, view,
                                                        programDirectory});
}

TestStation::TestStation() : TestStation(ftp) {}

TestStation::TestStation(FtpControl& transport) {
  buildContext(settings, transport, dialup, programDirectory.path());
  ctx->state.dialUpLink.setLinkUp(settings.LANStatus);
}

void UseDrivers(const char* drivers) {
  ::setenv("KORRIN32_DRIVERS", drivers, 1);
}

} // namespace vantelo::test
