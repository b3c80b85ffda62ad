/*
 * Uploads pictures to an S3 store one at a time and decides after each attempt whether to go on,
 * wait or give up. A picture is read into a single waiting slot, moved from there to a worker
 * thread, and its outcome is queued back to the publisher's own thread. The slot, the flags, the
 * timer and the fault text are touched on that thread only, so they need no lock; the worker gets
 * copies and uses just the connection. A destination has to be configured before pictures are
 * accepted, and a generation number separates outcomes of the current destination from those of
 * earlier ones.
 */
#include "transport/s3_publisher.h"

#include "transport/s3_destination.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <array>

namespace vantelo {

namespace {

// Bounds by which upload sorts the answers: 200 to 299 means stored; 408, 429 and 500 upwards are
// worth another try.
constexpr long kHttpOkFirst = 200;
constexpr long kHttpOkLast = 299;
constexpr long kHttpRequestTimeout = 408;
constexpr long kHttpTooManyRequests = 429;
constexpr long kHttpServerErrorFirst = 500;

/// Answers of 400 that say the body was hurt on its way, not that the request is wrong.
constexpr std::array<const char*, 4> kDamagedBodyCodes{"BadDigest", "XAmzContentSHA256Mismatch",
                                                       "IncompleteBody", "RequestTimeout"};

/// libcurl failures that say the store will not be reached this way whatever the retries: the
/// URL, or the store's certificate.
constexpr std::array<CURLcode, 6> kRefusingCurlCodes{
    CURLE_UNSUPPORTED_PROTOCOL, CURLE_URL_MALFORMAT,   CURLE_PEER_FAILED_VERIFICATION,
    CURLE_SSL_CACERT_BADFILE,   CURLE_SSL_CERTPROBLEM, CURLE_SSL_CRL_BADFILE};

// Gives for example "403 AccessDenied: Access Denied", or the bare status when the answer had no
// readable error body.
QString storeAnswer(const S3Response& response) {
  QString text = QString::number(response.Status);
  if (!response.ErrorCode.empty()) {
    text += QLatin1Char(' ') + QString::fromStdString(response.ErrorCode);
  }
  if (!response.ErrorMessage.empty()) {
    text += QStringLiteral(": ") + QString::fromStdString(response.ErrorMessage);
  }
  return text;
}

bool isDamagedBody(const S3Response& response) {
  return std::any_of(kDamagedBodyCodes.begin(), kDamagedBodyCodes.end(),
                     [&](const char* code) { return response.ErrorCode == code; });
}

} // namespace

// The timer fires once per failed attempt; finish starts it again with the next delay.
S3Publisher::S3Publisher(QObject* parent) : QObject(parent) {
  RetryTimer.setSingleShot(true);
  connect(&RetryTimer, &QTimer::timeout, this, &S3Publisher::startNext);
}

S3Publisher::~S3Publisher() {
  // An upload that runs ends at once; the worker is then joined before anything it uses goes.
  Connection.cancel();
}

// Takes effect with the next upload, since startNext copies the limits into the job.
void S3Publisher::setTimeouts(long connectSeconds, long stallSeconds) {
  TimeOuts = {connectSeconds, stallSeconds};
}

void S3Publisher::setRetryDelays(int firstMs, int longestMs) {
  FirstRetryMs = firstMs;
  LongestRetryMs = longestMs;
  NextRetryMs = firstMs;
}

// An equal destination changes nothing, so it does not lift a refusal either; that takes a
// different destination, or a stop in between.
void S3Publisher::configure(const S3Destination& destination) {
  if (Configured && destination == Destination) {
    return;
  }
  Configured = true;
  Destination = destination;
  // An upload still running for the old destination now carries an outdated number, so finish
  // ignores its outcome.
  ++Generation;
  Waiting.reset();
  RetryTimer.stop();
  NextRetryMs = FirstRetryMs;
  const QString problem = s3DestinationProblem(destination);
  Refused = !problem.isEmpty();
  // An empty problem clears the fault left by the previous destination.
  sayFault(problem);
}

// A running upload is not interrupted; its outcome is dropped by the generation check. Clearing
// Configured lets a later configure start afresh even with the same destination.
void S3Publisher::stop() {
  Configured = false;
  ++Generation;
  Waiting.reset();
  RetryTimer.stop();
  // Nothing is published any more, so nothing is wrong with it either; nothing to say.
  Fault.clear();
}

void S3Publisher::publish(const QString& file, const QStringList& keys) {
  if (!Configured || Refused) {
    return;
  }
  // The keys are checked before the file is read: one bad key drops the whole picture, and a
  // picture already waiting stays.
  for (const QString& key : keys) {
    if (!s3KeyIsSendable(key)) {
      sayFault(QStringLiteral("The S3 key \"%1\" cannot be sent as it stands").arg(key));
      return;
    }
  }
  QFile picture(file);
  if (!picture.open(QIODevice::ReadOnly)) {
    sayFault(QStringLiteral("Cannot read %1 to publish it: %2").arg(file, picture.errorString()));
    return;
  }
  // The whole file is held in memory from here on, so retries do not depend on it still being
  // there.
  Waiting = Picture{picture.readAll(), keys};
  // Otherwise the picture is picked up later: by finish when the running upload ends, or by the
  // timer when the retry delay is over.
  if (!Uploading && !RetryTimer.isActive()) {
    startNext();
  }
}

void S3Publisher::startNext() {
  if (Uploading || !Waiting || Refused) {
    return;
  }
  // Set here rather than in the job, so that a publish arriving before the worker starts cannot
  // post a second upload.
  Uploading = true;
  Picture picture = std::move(*Waiting);
  Waiting.reset();
  Worker.post([this, destination = Destination, picture = std::move(picture), limits = TimeOuts,
               generation = Generation] {
    const Result result = upload(destination, picture, limits);
    // Queued, so finish runs on the publisher's thread. The picture travels back with the result
    // because a retry needs it again.
    QMetaObject::invokeMethod(
        this, [this, result, picture, generation] { finish(result, picture, generation); },
        Qt::QueuedConnection);
  });
}

void S3Publisher::finish(const Result& result, const Picture& picture, quint64 generation) {
  Uploading = false;
  if (generation == Generation) {
    switch (result.Kind) {
    case Outcome::Published:
      NextRetryMs = FirstRetryMs;
      sayFault(QString());
      emit published(result.Keys);
      break;
    case Outcome::Retry:
      // A newer picture that arrived during the upload keeps the slot; the failed one is put back
      // only when the slot is empty.
      if (!Waiting) {
        Waiting = picture;
      }
      // Said once for the whole outage: a store that is going down or coming up answers with
      // refusals and time-outs in turn, and each would otherwise be a line of its own.
      if (Fault.isEmpty()) {
        sayFault(result.Text);
      }
      // With the default delays the waits are 1, 2, 4, 8, 16, 32 and then 60 seconds, as 64
      // exceeds the bound. A success or a new destination goes back to the first delay.
      RetryTimer.start(NextRetryMs);
      NextRetryMs = std::min(NextRetryMs * 2, LongestRetryMs);
      return;
    case Outcome::Refused:
      Refused = true;
      Waiting.reset();
      sayFault(result.Text);
      return;
    }
  }
  // Reached after a success or an outdated outcome, and sends what arrived meanwhile. A retry must
  // not get here, or it would skip its delay.
  startNext();
}

// Tells the signal's receivers and the handler about changes only; repeating the current text is
// silent.
void S3Publisher::sayFault(const QString& text) {
  if (text == Fault) {
    return;
  }
  Fault = text;
  emit faultChanged(Fault);
  if (OnFault) {
    OnFault(Fault);
  }
}

// The first failing key ends the run and the result then names no keys, so a retry sends every key
// again, including those already stored.
S3Publisher::Result S3Publisher::upload(const S3Destination& destination, const Picture& picture,
                                        Limits limits) {
  const S3Signer signer{destination.AccessKey.toStdString(), destination.SecretKey.toStdString(),
                        destination.Region.toStdString()};
  Result result;
  // The digests depend on the body alone, so they are computed once for all keys.
  const QByteArray md5 = s3Md5(picture.Jpeg);
  const std::string md5Hex = md5.toHex().toStdString();
  const std::string sha256 = s3Sha256Hex(picture.Jpeg);
  for (const QString& key : picture.Keys) {
    S3Request request;
    request.Method = "PUT";
    request.Url = s3ObjectUrl(destination, key);
    request.ContentType = "image/jpeg";
    // The store checks the body against both: the signed SHA-256 and this.
    request.Headers.push_back("Content-MD5: " + md5.toBase64().toStdString());
    if (destination.PublicRead) {
      request.Headers.emplace_back("x-amz-acl: public-read");
    }
    request.Body = picture.Jpeg;
    request.PayloadHash = sha256;
    request.CAFile = destination.CAFile.toStdString();
    request.ConnectTimeoutSeconds = limits.Connect;
    request.StallTimeoutSeconds = limits.Stall;
    const S3Response response = Connection.perform(signer, request);
    const QString where = QStringLiteral("%1/%2").arg(destination.Bucket, key);
    if (response.CurlCode != CURLE_OK) {
      const bool refusing =
          std::find(kRefusingCurlCodes.begin(), kRefusingCurlCodes.end(),
                    static_cast<CURLcode>(response.CurlCode)) != kRefusingCurlCodes.end();
      // Failures outside the list, such as time-outs or a lost connection, count as passing.
      return {refusing ? Outcome::Refused : Outcome::Retry,
              QStringLiteral("Cannot publish %1 to the S3 store %2: %3")
                  .arg(where, destination.Endpoint, QString::fromStdString(response.CurlError)),
              {}};
    }
    if (response.Status < kHttpOkFirst || response.Status > kHttpOkLast) {
      // A 503, or a 400 with the code BadDigest, is retried; a 403 or a redirect such as 301 is a
      // refusal.
      const bool passing = response.Status >= kHttpServerErrorFirst ||
                           response.Status == kHttpRequestTimeout ||
                           response.Status == kHttpTooManyRequests || isDamagedBody(response);
      return {passing ? Outcome::Retry : Outcome::Refused,
              QStringLiteral("The S3 store refused %1: %2").arg(where, storeAnswer(response)),
              {}};
    }
    // A single-part upload's ETag is the body's MD5 on the stores that return one as hex.
    if (response.ETag.size() == md5Hex.size() && response.ETag != md5Hex) {
      // A missing ETag, or one that is not 32 characters long, is not compared and the key counts
      // as stored.
      return {
          Outcome::Retry,
          QStringLiteral("The S3 store kept %1 with the ETag %2, not the picture's MD5 %3")
              .arg(where, QString::fromStdString(response.ETag), QString::fromStdString(md5Hex)),
          {}};
    }
    result.Keys << key;
  }
  return result;
}

} // namespace vantelo
