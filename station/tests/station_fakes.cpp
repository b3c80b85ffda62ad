#include "station_fakes.h"

#include <cstdlib>

namespace vantelo::test {

namespace {

/// Puts `part` into `slot` and answers where it lives.
template <typename Recorder, typename Slot>
Recorder* Keep(std::unique_ptr<Recorder> part, Slot& slot) {
  // Read the address first, because the move leaves `part` null.
  Recorder* kept = part.get();
  slot = std::move(part);
  return kept;
}

} // namespace

RecordedParts::RecordedParts(QMap<QString, QString> stored) {
  auto memory = std::make_unique<MemoryStore>();
  memory->values = std::move(stored);
  store = Keep(std::move(memory), parts.store);
  ftp = Keep(std::make_unique<RecordingFtp>(), parts.ftp);
  parts.dialup = std::make_unique<NoDialUpControl>();
  sound = Keep(std::make_unique<RecordingSound>(), parts.sound);
  parts.serial = std::make_unique<RecordingSerial>();
  shell = Keep(std::make_unique<RecordingShell>(), parts.shell);
  messages = Keep(std::make_unique<RecordingMessageBox>(), parts.messages);
}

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
  // LANStatus has its default only after buildContext has loaded the settings.
  ctx->state.dialUpLink.setLinkUp(settings.LANStatus);
}

void UseDrivers(const char* drivers) {
  ::setenv("KORRIN32_DRIVERS", drivers, 1);
}

} // namespace vantelo::test
