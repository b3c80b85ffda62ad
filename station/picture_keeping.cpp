/*
 * Draws the caption into the picture buffer, copies picture files into the archive and prunes the
 * archive by age and size. Each step reads the current settings from the context and does nothing
 * while the setting it depends on is empty or sets no limit. Copying and pruning each have their
 * own told flag in ctx.pictures, so a lasting failure of one is not repeated and does not hide the
 * other's.
 */
#include "station/picture_keeping.h"

#include "picture/archive_copy.h"
#include "picture/caption_painter.h"
#include "picture/caption_text.h"
#include "settings/settings.h"
#include "station/station_context.h"

namespace vantelo {

namespace {

constexpr int64_t kBytesPerMB = int64_t{1024} * 1024;

/// Tells the debug window of `failure` unless it has already been told since the last success
/// (an empty `failure`). While the window is closed nothing counts as told.
void TellOnce(StationContext& ctx, bool& told, const QString& failure) {
  if (failure.isEmpty()) {
    told = false;
    return;
  }
  if (told || !ctx.state.shown.debugMode) {
    return;
  }
  AddDebugLine(ctx, failure);
  told = true;
}

QString RetentionFailure(const RetentionResult& result) {
  if (result.failures.isEmpty()) {
    return {};
  }
  QString text = QStringLiteral("Archive retention: ") + result.failures.first();
  // The count comes from failedPictures, not from the list: 3 failed pictures give the first text
  // and "(and 2 more)".
  if (result.failedPictures > 1) {
    text += QStringLiteral(" (and %1 more)").arg(result.failedPictures - 1);
  }
  return text;
}

} // namespace

void CaptionWrittenPicture(StationContext& ctx, int32_t width, int32_t height,
                           const QDateTime& takenAt) {
  const Settings& settings = ctx.settings;
  // At three bytes a pixel, 640 x 480 needs 921600 bytes; a smaller buffer gets no caption, since
  // drawing would run past its end.
  if (settings.Caption.isEmpty() ||
      int64_t{width} * height * 3 > static_cast<int64_t>(ctx.state.PictureBuffer.size())) {
    return;
  }
  DrawCaption(ctx.state.PictureBuffer.data(), width, height,
              ExpandCaption(settings.Caption, takenAt),
              CaptionPositionFromText(settings.CaptionPosition), settings.CaptionSize);
}

QString ArchiveWrittenPicture(StationContext& ctx, const QString& path, const QDateTime& takenAt,
                              bool motion) {
  if (ctx.settings.ArchiveDirectory.isEmpty()) {
    return {};
  }
  const ArchivedPicture copy = ArchivePicture(path, ctx.settings.ArchiveDirectory, takenAt, motion);
  TellOnce(ctx, ctx.pictures.copyFailureShown,
           copy.error.isEmpty() ? QString() : QStringLiteral("Archive: ") + copy.error);
  return copy.path;
}

void KeepArchiveWithinLimits(StationContext& ctx) {
  const Settings& settings = ctx.settings;
  if (settings.ArchiveDirectory.isEmpty() ||
      (settings.ArchiveKeepDays == 0 && settings.ArchiveMaxMB == 0)) {
    return;
  }
  // The 64-bit factor widens the product: 4096 MB is 4294967296 bytes, too many for a 32-bit int.
  const RetentionLimits limits{settings.ArchiveKeepDays, settings.ArchiveMaxMB * kBytesPerMB};
  // Until a pass has finished, the flag stays as it is; one that finished without failures clears
  // it.
  if (const auto finished =
          ctx.pictures.retention.request(settings.ArchiveDirectory, limits, ctx.now())) {
    TellOnce(ctx, ctx.pictures.retentionFailureShown, RetentionFailure(*finished));
  }
}

} // namespace vantelo
