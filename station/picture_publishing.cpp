/*
 * Connects the S3 settings to the station's publisher: it builds the destination and the object
 * keys, starts or stops the publisher, hands it pictures and reports its faults. The destination
 * is passed on only by ConfigurePublishing, while the keys are built anew for each picture, so
 * ConfigurePublishing must run after the S3 settings change.
 */
#include "station/picture_publishing.h"

#include "picture/caption_text.h"
#include "settings/settings.h"
#include "station/station_context.h"

#include <QSysInfo>

namespace vantelo {

S3Destination S3DestinationOf(const Settings& settings) {
  S3Destination destination;
  destination.Endpoint = settings.S3Endpoint;
  destination.AllowPlainHttp = settings.S3AllowPlainHttp;
  destination.Region = settings.S3Region;
  destination.Bucket = settings.S3Bucket;
  destination.AccessKey = settings.S3AccessKey;
  destination.SecretKey = settings.S3SecretKey;
  destination.PublicRead = settings.S3PublicRead;
  destination.CAFile = settings.S3CAFile;
  return destination;
}

QStringList S3KeysOf(const Settings& settings, const QDateTime& takenAt) {
  const QString station =
      settings.S3StationName.isEmpty() ? QSysInfo::machineHostName() : settings.S3StationName;
  QStringList keys;
  // The latest key comes before the archive key and an empty pattern adds none; "STATION/%H.jpg"
  // at 14:05 with the station "cam" gives "cam/14.jpg".
  for (const QString& pattern : {settings.S3LatestKey, settings.S3ArchiveKey}) {
    if (!pattern.isEmpty()) {
      // The name is put in after the fields are filled, so a "%" in it stays as it is.
      keys << ExpandCaption(pattern, takenAt).replace(QLatin1String("STATION"), station);
    }
  }
  return keys;
}

void ConfigurePublishing(StationContext& ctx) {
  if (ctx.publisher == nullptr) {
    return;
  }
  if (ctx.settings.S3Enabled) {
    ctx.publisher->configure(S3DestinationOf(ctx.settings));
  } else {
    ctx.publisher->stop();
  }
}

void PublishWrittenPicture(StationContext& ctx, const QString& path, const QDateTime& takenAt) {
  if (ctx.publisher != nullptr && ctx.settings.S3Enabled) {
    ctx.publisher->publish(path, S3KeysOf(ctx.settings, takenAt));
  }
}

void ShowPublishingFault(StationContext& ctx, const QString& fault) {
  // Repeats are not filtered here, so each call writes a status and a debug line.
  const ShownText text = fault.isEmpty() ? ShownText::of(" S3: publishing again")
                                         : ShownText::of(" S3: %1").arg(fault);
  SetStatus(ctx, text);
  AddDebugLine(ctx, text.english().trimmed());
}

} // namespace vantelo
