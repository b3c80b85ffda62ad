/*
 * Loading fills ctx.settings first, then derives the dial-up link's state and entry name from it;
 * saving reports a refusal and returns it to the caller.
 */
#include "station/station_settings.h"

#include "interfaces/dialup_control.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "settings/value_conversion.h"
#include "station/station_context.h"

#include <cstdio>

namespace vantelo {

void LoadStationSettings(StationContext& ctx, const SettingsStore& store) {
  LoadSettings(ctx.settings, store);
  ctx.state.dialUpLink.setLinkUp(ctx.settings.LANStatus);
  ctx.state.dialUpLink.setEntryName(DialUpEntryName(ctx.settings.RASDialUpNumber, ctx.dialUp));
}

QString DialUpEntryName(const QString& number, const DialUpControl& dialup) {
  const auto index = TextToInt16(number);
  // Indexes start at 0: with 3 entries, 2 selects the last, while 3 or -1 gives an empty name.
  if (!index || *index < 0 || *index >= dialup.entryCount()) {
    return {};
  }
  return TrimBlanks(dialup.entryName(*index));
}

bool SaveStationSettings(StationContext& ctx, SettingsStore& store) {
  if (SaveSettings(ctx.settings, store)) {
    return true;
  }
  // Read once before SetStatus runs, so the status line and standard error give the same reason.
  const QString reason = store.lastError();
  SetStatus(ctx, ShownText::of(" Settings not saved: %1").arg(reason));
  std::fprintf(stderr, "vantelo: settings not saved: %s\n", reason.toLocal8Bit().constData());
  return false;
}

} // namespace vantelo
