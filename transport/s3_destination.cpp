#include "transport/s3_destination.h"

#include "transport/s3_request.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <ctime>

namespace vantelo {

namespace {

bool hasControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

/// strftime over `pattern`, which may be longer than any fixed buffer.
QString formatTime(const QString& pattern, const QDateTime& at) {
  const QByteArray format = pattern.toUtf8();
  const std::time_t seconds = at.toSecsSinceEpoch();
  std::tm fields{};
  localtime_r(&seconds, &fields);
  // A pattern that formats to nothing is told from one too long for the buffer by a mark at its
  // end, which strftime copies.
  const QByteArray marked = format + '|';
  std::string buffer(static_cast<size_t>(marked.size()) * 4 + 64, '\0');
  for (int tries = 0; tries < 4; ++tries, buffer.resize(buffer.size() * 4)) {
    // The format is the user's key pattern: that is what the setting is for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const size_t length = std::strftime(buffer.data(), buffer.size(), marked.constData(), &fields);
#pragma GCC diagnostic pop
    if (length > 0) {
      return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(length - 1));
    }
  }
  return {};
}

} // namespace

QString s3DestinationProblem(const S3Destination& destination) {
  const QUrl endpoint(destination.Endpoint.trimmed(), QUrl::StrictMode);
  const QString scheme = endpoint.scheme();
  if (!endpoint.isValid() || endpoint.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    return QStringLiteral("The S3 endpoint \"%1\" is not https://host[:port]")
        .arg(destination.Endpoint);
  }
  if (!endpoint.userInfo().isEmpty() || endpoint.hasQuery() || endpoint.hasFragment() ||
      (endpoint.path() != QLatin1String("") && endpoint.path() != QLatin1String("/"))) {
    return QStringLiteral("The S3 endpoint \"%1\" has more than https://host[:port]")
        .arg(destination.Endpoint);
  }
  if (scheme == QLatin1String("http") && !destination.AllowPlainHttp) {
    return QStringLiteral("The S3 endpoint \"%1\" is plain HTTP, which sends keys' signatures "
                          "and pictures in clear; AllowPlainHttp=True allows it")
        .arg(destination.Endpoint);
  }
  // The region goes into libcurl's signing scope, whose parts ":" separates.
  static const QRegularExpression region(QStringLiteral("^[A-Za-z0-9_-]+$"));
  if (!region.match(destination.Region).hasMatch()) {
    return QStringLiteral("The S3 region \"%1\" is not a region name").arg(destination.Region);
  }
  static const QRegularExpression bucket(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{1,254}$"));
  if (!bucket.match(destination.Bucket).hasMatch() ||
      destination.Bucket.contains(QLatin1String(".."))) {
    return QStringLiteral("The S3 bucket \"%1\" is not a bucket name").arg(destination.Bucket);
  }
  if (destination.AccessKey.isEmpty() || destination.SecretKey.isEmpty()) {
    return QStringLiteral("The S3 access key or secret key is empty");
  }
  if (destination.StationName.isEmpty() || destination.StationName.contains(QLatin1Char('/')) ||
      hasControlCharacter(destination.StationName)) {
    return QStringLiteral("The S3 station name \"%1\" cannot be part of a key")
        .arg(destination.StationName);
  }
  const QDateTime now = QDateTime::currentDateTime();
  for (const QString* pattern : {&destination.LatestKey, &destination.ArchiveKey}) {
    if ((pattern == &destination.LatestKey || !pattern->isEmpty()) &&
        !s3ObjectKey(*pattern, destination.StationName, now)) {
      return QStringLiteral("The S3 key \"%1\" cannot be sent as it stands").arg(*pattern);
    }
  }
  return {};
}

std::optional<QString> s3ObjectKey(const QString& pattern, const QString& station,
                                   const QDateTime& takenAt) {
  QString key = formatTime(pattern, takenAt);
  key.replace(QLatin1String("STATION"), station);
  if (key.isEmpty() || key.startsWith(QLatin1Char('/')) || hasControlCharacter(key)) {
    return std::nullopt;
  }
  const QStringList segments = key.split(QLatin1Char('/'));
  if (std::any_of(segments.begin(), segments.end(), [](const QString& segment) {
        return segment == QLatin1String(".") || segment == QLatin1String("..");
      })) {
    return std::nullopt;
  }
  return key;
}

std::string s3ObjectUrl(const S3Destination& destination, const QString& key) {
  QString base = destination.Endpoint.trimmed();
  while (base.endsWith(QLatin1Char('/'))) {
    base.chop(1);
  }
  return base.toStdString() + '/' + s3EncodePath(destination.Bucket.toStdString()) + '/' +
         s3EncodePath(key.toStdString());
}

} // namespace vantelo
