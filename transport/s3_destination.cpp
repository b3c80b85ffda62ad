/*
 * Checks an S3 destination and the object keys meant for it, and joins the two into a request URL.
 * The destination check goes from the endpoint to the region, the bucket and the credentials, and
 * returns its first finding as text. The URL builder checks nothing itself, so both checks have to
 * pass before its result is used.
 */
#include "transport/s3_destination.h"

#include "transport/s3_request.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace vantelo {

namespace {

bool hasControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace

QString s3DestinationProblem(const S3Destination& destination) {
  // StrictMode makes a malformed endpoint invalid instead of repairing it. Blanks around the text
  // are tolerated because s3ObjectUrl trims them too.
  const QUrl endpoint(destination.Endpoint.trimmed(), QUrl::StrictMode);
  const QString scheme = endpoint.scheme();
  if (!endpoint.isValid() || endpoint.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    return QStringLiteral("The S3 endpoint \"%1\" is not https://host[:port]")
        .arg(destination.Endpoint);
  }
  // The bucket follows the host directly, so an endpoint with a path such as "/base" is turned
  // down; a lone "/" passes because s3ObjectUrl strips it.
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
  // Two to 255 characters, the first a letter or digit: "pics-2" passes, "-pics" does not. The
  // ".." test below turns down "a..b", which the pattern alone would accept.
  static const QRegularExpression bucket(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{1,254}$"));
  if (!bucket.match(destination.Bucket).hasMatch() ||
      destination.Bucket.contains(QLatin1String(".."))) {
    return QStringLiteral("The S3 bucket \"%1\" is not a bucket name").arg(destination.Bucket);
  }
  if (destination.AccessKey.isEmpty() || destination.SecretKey.isEmpty()) {
    return QStringLiteral("The S3 access key or secret key is empty");
  }
  return {};
}

bool s3KeyIsSendable(const QString& key) {
  if (key.isEmpty() || key.startsWith(QLatin1Char('/')) || hasControlCharacter(key)) {
    return false;
  }
  // Only whole segments count: "a/../b" fails, while "a/..b" and "a//b" pass.
  const QStringList segments = key.split(QLatin1Char('/'));
  return std::none_of(segments.begin(), segments.end(), [](const QString& segment) {
    return segment == QLatin1String(".") || segment == QLatin1String("..");
  });
}

std::string s3ObjectUrl(const S3Destination& destination, const QString& key) {
  // Bucket "pics" and key "cam 1/a.jpg" give the path "/pics/cam%201/a.jpg"; without the chopping,
  // an endpoint ending in "/" would put an empty segment before the bucket.
  QString base = destination.Endpoint.trimmed();
  while (base.endsWith(QLatin1Char('/'))) {
    base.chop(1);
  }
  return base.toStdString() + '/' + s3EncodePath(destination.Bucket.toStdString()) + '/' +
         s3EncodePath(key.toStdString());
}

} // namespace vantelo
