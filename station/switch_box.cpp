/*
 * Finds the switch box's next active camera and switches the box to a given one with a command on
 * the serial line. The two are separate steps: the search sends nothing, and the switching leaves
 * the current camera alone and records only whether the line could be written.
 */
#include "station/switch_box.h"

#include "interfaces/serial_line.h"
#include "settings/settings.h"
#include "station/station_context.h"
#include "station/station_runtime.h"

namespace vantelo {

namespace {

constexpr char kEscape = 0x1B;
constexpr char kSelectorBase = 0x35;

// Cameras count from 1 and the array from 0, so camera must be at least 1.
bool IsActive(const Settings& settings, int16_t camera) {
  return settings.Camera[static_cast<size_t>(camera - 1)] == 1;
}

} // namespace

QByteArray SwitchCommand(int16_t camera) {
  if (camera < 1 || camera > kSwitchBoxCameras) {
    return {};
  }
  QByteArray command;
  command.append(kEscape);
  command.append('a');
  // Camera 1 gives 0x34 and camera 8 gives 0x2D.
  command.append(static_cast<char>(kSelectorBase - camera));
  return command;
}

int16_t NextActiveCamera(StationContext& ctx) {
  SwitchBoxState& box = ctx.state.switchBox;
  // Starting one further on makes the present camera the last choice: from 3 the search tries 4 to
  // 8, then starts at 1, and finds 3 again if no other is active.
  box.advance();
  for (int16_t i = box.currentCamera(); i <= kSwitchBoxCameras; ++i) {
    if (IsActive(ctx.settings, i)) {
      return i;
    }
  }
  for (int16_t i = 1; i <= kSwitchBoxCameras; ++i) {
    if (IsActive(ctx.settings, i)) {
      return i;
    }
  }
  return 0;
}

void SelectCamera(StationContext& ctx, int16_t camera) {
  const QByteArray command = SwitchCommand(camera);
  if (command.isEmpty()) {
    return;
  }
  ctx.runtime.processEvents();
  const bool sent = ctx.switchBoxLine.send(ctx.settings.CommPort, command);
  // Said on the change alone: a box that stays unreachable would say it at every picture.
  if (ctx.state.switchBox.commandSent(sent)) {
    const QString port = ctx.settings.CommPort.trimmed();
    if (sent) {
      SetStatus(ctx, ShownText::of(" Switch box: port %1 works again").arg(port));
    } else {
      const QString reason = ctx.switchBoxLine.lastError();
      SetStatus(ctx, ShownText::of(" Switch box: port %1 cannot be written (%2); cameras are not "
                                   "switched")
                         .arg(port, reason.isEmpty() ? ShownText::of("no reason given")
                                                     : ShownText::verbatim(reason)));
    }
  }
  ctx.runtime.waitProcessingEvents(ctx.settings.Cycle);
}

} // namespace vantelo
