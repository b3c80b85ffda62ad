#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vantelo {

/// An S3-compatible store pictures are published into, and the rights to write there (the [S3]
/// settings but the keys).
struct S3Destination {
  QString Endpoint;            ///< "https://host[:port]"; requests are path-style (/bucket/key)
  bool AllowPlainHttp = false; ///< lets Endpoint be "http://", which sends pictures in clear
  QString Region = QStringLiteral("us-east-1");
  QString Bucket;
  QString AccessKey;
  QString SecretKey;
  bool PublicRead = false; ///< objects are written readable by anyone (x-amz-acl: public-read)
  QString CAFile;          ///< PEM file of the CAs to verify the store with; empty: the system's

  bool operator==(const S3Destination&) const = default;
};

/// Publishes written pictures beside the capture: the calls return at once and the uploads run
/// elsewhere, so a slow or absent store never holds the caller up. What goes wrong comes back
/// through the fault handler, on the caller's thread.
class PicturePublisher {
public:
  /// Called once when publishing falls into a fault or into another one, with a sentence that
  /// says it (never a secret), and with an empty text when a picture is published again.
  using FaultHandler = std::function<void(const QString& fault)>;

  virtual ~PicturePublisher() = default;

  /// Publishes into `destination` from now on. A destination that differs from the last one
  /// forgets a refusal and a waiting picture; the same one changes nothing.
  virtual void configure(const S3Destination& destination) = 0;
  /// Publishes nothing more, and forgets a waiting picture, until configured again.
  virtual void stop() = 0;
  /// Reads the picture in `file` and publishes it under each of `keys`.
  virtual void publish(const QString& file, const QStringList& keys) = 0;
  virtual void setFaultHandler(FaultHandler handler) = 0;
};

} // namespace vantelo
