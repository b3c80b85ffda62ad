#pragma once

#include "transport/curl_multi_transfer.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantelo {

/// A bucket name or object key as it goes into a request's path: every byte percent-encoded but
/// A-Z a-z 0-9 - . _ ~ and "/". libcurl signs the path as it is written, so this is also the
/// canonical form the signature covers; a raw ":" or "+" would be signed differently from the
/// way the store reads it.
std::string s3EncodePath(std::string_view text);

/// A query string in the canonical form the signature covers (libcurl signs the query as it is
/// written): the parameters sorted by their encoded names, each with an "=", names and values
/// percent-encoded ("/" too).
std::string s3CanonicalQuery(std::vector<std::pair<std::string, std::string>> parameters);

/// Who signs the requests, and for which region and service.
struct S3Signer {
  std::string AccessKey;
  std::string SecretKey;
  std::string Region = "us-east-1";
  std::string Service = "s3";
};

/// One request to the store. A PUT sends `Body` with its SHA-256, which is signed and which the
/// store checks; other methods sign the empty body's SHA-256.
struct S3Request {
  std::string Method = "GET"; ///< GET, HEAD, PUT or DELETE
  /// scheme://host[:port] + s3EncodePath(path) [+ "?" + s3CanonicalQuery(...)]
  std::string Url;
  std::string ContentType;          ///< when not empty; libcurl sends none of its own for a PUT
  std::vector<std::string> Headers; ///< further header lines, signed with the rest
  QByteArray Body;
  std::string PayloadHash; ///< s3Sha256Hex(Body), when the caller has it already
  std::string CAFile;      ///< PEM file of the CAs to verify the store with; empty: the system's
  long ConnectTimeoutSeconds = 15;
  long StallTimeoutSeconds = 30; ///< how long the transfer may stand still before it fails
  qsizetype MaxResponseBytes = qsizetype{64} * 1024; ///< what is kept of the response body
};

/// What came back.
struct S3Response {
  int CurlCode = 0;      ///< libcurl's result; 0 when an answer came
  std::string CurlError; ///< libcurl's text for a failure
  long Status = 0;       ///< the HTTP status
  std::string ETag;      ///< the ETag header without its quotes
  std::string ContentType;
  QByteArray Body; ///< up to MaxResponseBytes of it
  /// The store's error code and message from an error body ("<Error><Code>...").
  std::string ErrorCode;
  std::string ErrorMessage;
};

/// The body's MD5 (16 bytes): base64 in Content-MD5, hex in the ETag of a single-part upload.
QByteArray s3Md5(const QByteArray& body);
/// The body's SHA-256 as lower-case hex, as x-amz-content-sha256 carries it.
std::string s3Sha256Hex(const QByteArray& body);

/// A connection to the store for one thread at a time: one easy handle and its connection cache,
/// kept between requests so a picture after the first reuses the connection.
class S3Connection {
public:
  S3Connection();
  ~S3Connection();
  S3Connection(const S3Connection&) = delete;
  S3Connection& operator=(const S3Connection&) = delete;

  /// Sends `request` signed by `signer` and waits for the answer.
  [[nodiscard]] S3Response perform(const S3Signer& signer, const S3Request& request);
  /// From any thread: the running request ends at once (CURLE_ABORTED_BY_CALLBACK), and so does
  /// every later one.
  void cancel() { Cancelled = true; }

private:
  struct EasyDeleter {
    void operator()(CURL* handle) const;
  };

  CurlMultiTransfer Transfer; ///< first: it sets libcurl up before the easy handle
  std::unique_ptr<CURL, EasyDeleter> Handle;
  std::atomic<bool> Cancelled{false};
};

} // namespace vantelo
