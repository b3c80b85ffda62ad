#pragma once

#include "interfaces/picture_publisher.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vantelo {

struct Settings;
struct StationContext;

/// The store the [S3] settings name.
S3Destination S3DestinationOf(const Settings& settings);

/// The keys a picture taken at `takenAt` is published under: LatestKey and, when set, ArchiveKey,
/// each with its strftime fields filled in (as a caption's) and then "STATION" replaced by
/// StationName, or by the host name while that is empty.
QStringList S3KeysOf(const Settings& settings, const QDateTime& takenAt);

/// Hands the [S3] settings to the station's publisher, which takes up changed ones, or stops it
/// while Enabled is off. Nothing without a publisher.
void ConfigurePublishing(StationContext& ctx);

/// Publishes the picture just written at `path`, taken at `takenAt`, while [S3] Enabled is on;
/// returns at once.
void PublishWrittenPicture(StationContext& ctx, const QString& path, const QDateTime& takenAt);

/// Says a fault of the publisher, once, in the status line (and so the journal) and the debug
/// window; an empty fault says that publishing works again.
void ShowPublishingFault(StationContext& ctx, const QString& fault);

} // namespace vantelo
