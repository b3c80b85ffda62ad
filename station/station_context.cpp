/*
 * Passes status, button face and debug lines to ctx.view, with ctx.state deciding the face and
 * whether debug lines go out.
 */
#include "station/station_context.h"

#include "station/station_view.h"

namespace vantelo {

void SetStatus(StationContext& ctx, const ShownText& text) {
  ctx.view.setStatusCaption(text);
  ctx.state.shown.statusText = text;
  // The text is stored before this, so a refresh that reads statusText finds the new one.
  if (!ctx.view.mainWindowVisible()) {
    ctx.view.refreshTray();
  }
}

void ShowVideoFace(StationContext& ctx) {
  ctx.view.setVideoButtonFace(ctx.state.cycle.paused() ? VideoFace::VideoOn : VideoFace::CamButDn);
}

void AddDebugLine(StationContext& ctx, const QString& line) {
  if (ctx.state.shown.debugMode) {
    ctx.view.addDebugLine(line);
  }
}

} // namespace vantelo
