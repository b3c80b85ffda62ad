/*
 * Takes a single picture by starting the station, repeating the grab until an image is pending for
 * upload, and stopping the station again. The pending image is the sign of success, and the exit
 * code follows from it.
 */
#include "station/snapshot.h"

#include "settings/settings.h"
#include "station/grab_and_save.h"
#include "station/station.h"
#include "station/station_log.h"
#include "station/station_runtime.h"

namespace vantelo {

namespace {

/// A freshly opened camera may take a few preview periods to deliver its first frame.
constexpr int kGrabAttempts = 50;
constexpr int kGrabRetryMs = 100;

// Compared by key alone, ignoring case, so these names read False in whatever section they are
// asked for.
const char* const kSwitchedOff[] = {"AutoStart", "WebServer", "LoadInTray"};

/// Why no picture came of the grabs, in the station's words where it has them.
QString FailureReason(const StationContext& ctx) {
  if (!ctx.state.VideoReady) {
    return QStringLiteral("Video device #%1 could not be opened.").arg(ctx.state.VideoDevice);
  }
  if (ctx.settings.ImageFilePath.isEmpty()) {
    return QStringLiteral("No capture file configured!");
  }
  if (QString status = ctx.state.shown.statusText.english().trimmed(); !status.isEmpty()) {
    return status;
  }
  return QStringLiteral("The camera delivered no picture.");
}

} // namespace

QString SnapshotSettingsStore::read(const QString& section, const QString& key,
                                    const QString& defaultText) const {
  for (const char* name : kSwitchedOff) {
    if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
      return QStringLiteral("False");
    }
  }
  return store_->read(section, key, defaultText);
}

int RunSnapshot(Station& station, StationLog& log) {
  StationContext& ctx = station.context();
  bool written = false;
  if (station.start() && ctx.state.VideoReady && !ctx.settings.ImageFilePath.isEmpty()) {
    // Up to 50 tries with 100 ms between them give the camera about 5 seconds of waiting; events
    // are processed during each wait so that the station's work goes on.
    for (int attempt = 0; attempt < kGrabAttempts && !ctx.state.ftpUpload.imagePending();
         ++attempt) {
      GrabAndSave(ctx, true);
      if (!ctx.state.ftpUpload.imagePending()) {
        ctx.runtime.waitProcessingEvents(kGrabRetryMs);
      }
    }
    written = ctx.state.ftpUpload.imagePending();
  }
  // The reason and the path are read before stop(), because shutting down may change the state
  // they come from. The reason is computed even on success, but logged only on failure.
  const QString reason = FailureReason(ctx);
  // With AVESWT set, the picture's path comes from the switch box and not from the settings.
  const QString picture =
      ctx.settings.AVESWT ? ctx.state.switchBox.imagePath() : ctx.settings.ImageFilePath;
  station.stop();
  if (!written) {
    log.write(LogLevel::Error, QStringLiteral("No picture taken: %1").arg(reason));
    return 1;
  }
  log.write(LogLevel::Info, QStringLiteral("Picture written: %1").arg(picture));
  return 0;
}

} // namespace vantelo
