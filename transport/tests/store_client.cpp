/*
 * Sends S3 requests over one reused curl handle and collects the status, type and body of the
 * answer. The bucket helpers and reads all go through one function, which resets the handle, sets
 * up the address, signature and callbacks, performs the transfer and then drops the header list.
 * The picture generator stands apart: the same size and seed give the same bytes, so a test can
 * rebuild a picture instead of keeping it.
 */
#include "store_client.h"

#include <QCryptographicHash>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <utility>

namespace vantelo::test {

namespace {

// Holds a pointer and not a copy, so the body has to outlive the transfer.
struct Upload {
  const QByteArray* Body;
  qsizetype Sent = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* data) {
  auto* upload = static_cast<Upload*>(data);
  // The smaller of curl's room and what is left: 100000 bytes through a 65536-byte buffer go as
  // 65536 and 34464. After that it is 0, which means the end.
  const auto length =
      std::min<qsizetype>(static_cast<qsizetype>(size) * static_cast<qsizetype>(count),
                          upload->Body->size() - upload->Sent);
  std::copy_n(upload->Body->constData() + upload->Sent, length, buffer);
  upload->Sent += length;
  return static_cast<size_t>(length);
}

size_t appendBody(char* buffer, size_t size, size_t count, void* body) {
  static_cast<QByteArray*>(body)->append(buffer, static_cast<qsizetype>(size) *
                                                     static_cast<qsizetype>(count));
  // Any other count than the one handed in makes curl abort the transfer.
  return size * count;
}

} // namespace

StoreClient::StoreClient(QString endpoint, const QString& accessKey, const QString& secretKey)
    : Endpoint(std::move(endpoint)), AccessKey(accessKey.toStdString()),
      SecretKey(secretKey.toStdString()), Handle(curl_easy_init()) {}

StoreClient::~StoreClient() {
  curl_easy_cleanup(Handle);
}

StoreClient::Reply StoreClient::request(const std::string& method, const QString& path,
                                        const QByteArray& body, const QStringList& headers,
                                        const std::string& query) {
  Reply reply;
  // Drops the options of the request before, such as a PUT's upload mode, but keeps the open
  // connection.
  curl_easy_reset(Handle);
  // QUrl's encoding of a path leaves some of the characters the signature wants encoded; this
  // one encodes all but the unreserved ones and "/".
  const std::string url =
      (Endpoint + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))).toStdString() +
      (query.empty() ? "" : "?" + query);
  curl_slist* lines = nullptr;
  const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
  lines = curl_slist_append(lines, ("x-amz-content-sha256: " + hash).constData());
  for (const QString& header : headers) {
    // curl copies the line, so the temporary may go.
    lines = curl_slist_append(lines, header.toUtf8().constData());
  }
  Upload upload{&body};
  curl_easy_setopt(Handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, lines);
  curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(Handle, CURLOPT_TIMEOUT, 30L);
  if (!AccessKey.empty()) {
    curl_easy_setopt(Handle, CURLOPT_AWS_SIGV4, "aws:amz:us-east-1:s3");
    curl_easy_setopt(Handle, CURLOPT_USERNAME, AccessKey.c_str());
    curl_easy_setopt(Handle, CURLOPT_PASSWORD, SecretKey.c_str());
  }
  curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &reply.Body);
  if (method == "PUT") {
    curl_easy_setopt(Handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(Handle, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(Handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(Handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else if (method != "GET") {
    curl_easy_setopt(Handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (curl_easy_perform(Handle) == CURLE_OK) {
    // Reached only after a complete transfer; otherwise Status stays 0.
    curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &reply.Status);
    const char* type = nullptr;
    curl_easy_getinfo(Handle, CURLINFO_CONTENT_TYPE, &type);
    // The handle owns the string, so it is copied. It is null without a Content-Type, which gives
    // an empty QString.
    reply.ContentType = QString::fromLatin1(type);
  }
  // The handle outlives the list, so it must let go of the pointer before the list is freed.
  curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(lines);
  return reply;
}

bool StoreClient::createBucket(const QString& bucket) {
  return request("PUT", QLatin1Char('/') + bucket).Status == 200;
}

bool StoreClient::setPolicy(const QString& bucket, const QByteArray& policy) {
  const long status = request("PUT", QLatin1Char('/') + bucket, policy, {}, "policy=").Status;
  return status == 200 || status == 204;
}

QByteArray testPicture(qsizetype size, int seed) {
  QByteArray picture(size, Qt::Uninitialized);
  // The JPEG start and end marks, and between them bytes no two seeds share.
  uint32_t state = 2463534242U ^ static_cast<uint32_t>(seed) * 2654435761U;
  for (qsizetype i = 0; i < size; ++i) {
    // A xorshift step; the low byte of each state becomes the picture's byte.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    picture[i] = static_cast<char>(state);
  }
  // Below four bytes the two marks would overlap, so none are set. With 100 bytes they are at 0,
  // 1, 98 and 99.
  if (size >= 4) {
    picture[0] = '\xFF';
    picture[1] = '\xD8';
    picture[size - 2] = '\xFF';
    picture[size - 1] = '\xD9';
  }
  return picture;
}

} // namespace vantelo::test
