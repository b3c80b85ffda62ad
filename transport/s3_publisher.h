#pragma once

#include "interfaces/picture_publisher.h"
#include "transport/s3_request.h"
#include "transport/serving_worker.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace vantelo {

/// Publishes pictures into an S3-compatible store beside everything else the station does:
/// `publish` reads the picture and returns; the uploads run on a worker thread of their own and
/// their outcome comes back as an event, so the capture tick never waits for the store.
///
/// Each picture is one PUT per key (S3 replaces an object whole: a reader of the latest key sees
/// the old picture or the new one, never a part), each with the body's SHA-256 (signed; the
/// store checks it) and MD5 (Content-MD5; the ETag the store returns is compared with it). At
/// most one picture waits: a newer one takes the place of the one waiting. A store that cannot
/// be reached, times out or answers 5xx is tried again after a delay that doubles up to a bound,
/// with the newest picture only. A store that refuses (403: a wrong key, a skewed clock, a
/// policy; an unknown bucket) is not tried again until the destination changes.
class S3Publisher final : public QObject, public PicturePublisher {
  Q_OBJECT

public:
  explicit S3Publisher(QObject* parent = nullptr);
  ~S3Publisher() override;
  S3Publisher(const S3Publisher&) = delete;
  S3Publisher& operator=(const S3Publisher&) = delete;

  void configure(const S3Destination& destination) override;
  void stop() override;
  /// Returns at once; keys that cannot be sent as they stand are said as a fault.
  void publish(const QString& file, const QStringList& keys) override;
  void setFaultHandler(FaultHandler handler) override { OnFault = std::move(handler); }

  /// The fault publishing is in now, as said by faultChanged; empty when it works.
  const QString& fault() const { return Fault; }

  void setTimeouts(long connectSeconds, long stallSeconds);
  /// The delay before the first retry and the bound it doubles up to.
  void setRetryDelays(int firstMs, int longestMs);

signals:
  /// A picture is in the store under `keys`.
  void published(const QStringList& keys);
  /// Said once when publishing falls into a fault or into another one, and with an empty text
  /// when a picture is published again.
  void faultChanged(const QString& fault);

private:
  struct Picture {
    QByteArray Jpeg;
    QStringList Keys;
  };
  enum class Outcome { Published, Retry, Refused };
  struct Result {
    Outcome Kind = Outcome::Published;
    QString Text;
    QStringList Keys;
  };

  void startNext();
  void finish(const Result& result, const Picture& picture, quint64 generation);
  void sayFault(const QString& text);
  /// Time-outs of a request, in seconds.
  struct Limits {
    long Connect = 15;
    long Stall = 30;
  };
  /// Runs on the worker, on copies: the picture's PUTs, until one fails.
  [[nodiscard]] Result upload(const S3Destination& destination, const Picture& picture,
                              Limits limits);

  S3Destination Destination;
  bool Configured = false;
  bool Refused = false;
  quint64 Generation = 0; ///< counts configurations; outcomes of earlier ones are not taken
  QString Fault;
  FaultHandler OnFault;
  std::optional<Picture> Waiting;
  bool Uploading = false;
  QTimer RetryTimer;
  int FirstRetryMs = 1000;
  int LongestRetryMs = 60000;
  int NextRetryMs = 1000;
  Limits TimeOuts;
  S3Connection Connection; ///< used on the worker only
  ServingWorker Worker;    ///< last: destroyed first, so no job outlives what it uses
};

} // namespace vantelo
