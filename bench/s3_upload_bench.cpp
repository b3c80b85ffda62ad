// Upload times into a Ceph RADOS Gateway started on 127.0.0.1 (the transport tests' fixture), on
// a kept connection, side by side in one run: plain libcurl doing the same signed PUT (the body's
// SHA-256 and MD5 computed with OpenSSL, the same headers) as the reference, and the station's
// S3 publisher from publish() to its published signal (reading the picture, the hand-over to its
// worker, the PUT, the check of the ETag, the event back). Then the caller's side: how long
// writing a picture and handing it to the publisher takes against writing it alone, while
// uploads run. Prints medians of COUNT uploads. Usage: s3_upload_bench [COUNT]
#include "ceph_gateway.h"
#include "store_client.h"
#include "transport/s3_publisher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSaveFile>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

double micros(const std::function<bool()>& once) {
  const auto start = Clock::now();
  return once() ? micros(Clock::now() - start) : -1;
}

std::string digest(const QByteArray& body, const EVP_MD* kind, bool base64) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(body.constData(), static_cast<size_t>(body.size()), value, &length, kind, nullptr);
  const QByteArray bytes(reinterpret_cast<const char*>(value), static_cast<qsizetype>(length));
  return (base64 ? bytes.toBase64() : bytes.toHex()).toStdString();
}

struct Body {
  QByteArray Bytes;
  qsizetype Sent = 0;
};

size_t readBody(char* buffer, size_t size, size_t count, void* data) {
  auto* body = static_cast<Body*>(data);
  const auto length =
      std::min<qsizetype>(static_cast<qsizetype>(size) * static_cast<qsizetype>(count),
                          body->Bytes.size() - body->Sent);
  std::copy_n(body->Bytes.constData() + body->Sent, length, buffer);
  body->Sent += length;
  return static_cast<size_t>(length);
}

size_t ignore(char*, size_t size, size_t count, void*) {
  return size * count;
}

/// Plain libcurl as an application would write it: one easy handle and its connection, the file
/// read, hashed and sent with the headers the store needs.
class PlainLibcurl {
public:
  PlainLibcurl(const vantelo::test::CephGateway& gateway, const QString& bucket)
      : Curl(curl_easy_init()),
        Url((gateway.endpoint() + '/' + bucket + "/reference/latest.jpg").toStdString()),
        User(gateway.accessKey().toStdString()), Password(gateway.secretKey().toStdString()) {}
  ~PlainLibcurl() { curl_easy_cleanup(Curl); }
  PlainLibcurl(const PlainLibcurl&) = delete;
  PlainLibcurl& operator=(const PlainLibcurl&) = delete;

  bool upload(const QString& file) {
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly)) {
      return false;
    }
    Body body{picture.readAll()};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(
        headers, ("x-amz-content-sha256: " + digest(body.Bytes, EVP_sha256(), false)).c_str());
    headers =
        curl_slist_append(headers, ("Content-MD5: " + digest(body.Bytes, EVP_md5(), true)).c_str());
    headers = curl_slist_append(headers, "Content-Type: image/jpeg");
    curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(Curl, CURLOPT_AWS_SIGV4, "aws:amz:us-east-1:s3");
    curl_easy_setopt(Curl, CURLOPT_USERNAME, User.c_str());
    curl_easy_setopt(Curl, CURLOPT_PASSWORD, Password.c_str());
    curl_easy_setopt(Curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(Curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(Curl, CURLOPT_READFUNCTION, &readBody);
    curl_easy_setopt(Curl, CURLOPT_READDATA, &body);
    curl_easy_setopt(Curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.Bytes.size()));
    curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, &ignore);
    long status = 0;
    const bool sent = curl_easy_perform(Curl) == CURLE_OK;
    curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    return sent && status == 200;
  }

private:
  CURL* Curl;
  std::string Url;
  std::string User;
  std::string Password;
};

/// The publisher from publish() until its published signal.
bool publishAndWait(vantelo::S3Publisher& publisher, const QString& file) {
  QEventLoop loop;
  bool done = false;
  const auto published = QObject::connect(&publisher, &vantelo::S3Publisher::published, &loop, [&] {
    done = true;
    loop.quit();
  });
  const auto failed = QObject::connect(&publisher, &vantelo::S3Publisher::faultChanged, &loop,
                                       [&](const QString& fault) {
                                         if (!fault.isEmpty()) {
                                           loop.quit();
                                         }
                                       });
  publisher.publish(file, {QStringLiteral("bench/latest.jpg")});
  if (!done) {
    loop.exec();
  }
  QObject::disconnect(published);
  QObject::disconnect(failed);
  return done;
}

bool writePicture(const QString& file, const QByteArray& picture) {
  QSaveFile out(file);
  return out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size() && out.commit();
}

/// The caller's side of a capture: the picture written (as the station writes it, by a
/// replacement) alone, and written and handed to the publisher, with uploads running.
void printCallerSide(vantelo::S3Publisher& publisher, const QString& file,
                     const QByteArray& picture, int count) {
  std::vector<double> alone;
  std::vector<double> withPublisher;
  for (int i = 0; i < count; ++i) {
    auto start = Clock::now();
    writePicture(file, picture);
    alone.push_back(micros(Clock::now() - start));
    start = Clock::now();
    writePicture(file, picture);
    publisher.publish(file, {QStringLiteral("bench/latest.jpg")});
    withPublisher.push_back(micros(Clock::now() - start));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  std::printf("  written alone %10.0f us, written and handed over %10.0f us (medians)\n",
              median(alone), median(withPublisher));
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  vantelo::test::CephGateway gateway;
  if (!vantelo::test::CephGateway::available() || !gateway.start()) {
    std::fprintf(stderr, "the Ceph RADOS Gateway did not start (scripts/setup.sh installs it)\n");
    return 1;
  }
  const QString bucket = QStringLiteral("bench");
  vantelo::test::StoreClient store(gateway.endpoint(), gateway.accessKey(), gateway.secretKey());
  if (!store.createBucket(bucket)) {
    return 1;
  }
  vantelo::S3Destination destination;
  destination.Endpoint = gateway.endpoint();
  destination.AllowPlainHttp = true;
  destination.Bucket = bucket;
  destination.AccessKey = gateway.accessKey();
  destination.SecretKey = gateway.secretKey();
  vantelo::S3Publisher publisher;
  publisher.configure(destination);
  QTemporaryDir local;
  std::printf("%8s %12s %12s %10s\n", "size", "libcurl_us", "publisher_us", "pub/curl");
  for (const int kilobytes : {100, 2048}) {
    const QString file = local.filePath(QStringLiteral("VTIMG%1.JPG").arg(kilobytes));
    const QByteArray picture = vantelo::test::testPicture(qsizetype{kilobytes} * 1024, kilobytes);
    if (!writePicture(file, picture)) {
      return 1;
    }
    // Taken in turns, so that the load of a shared machine weighs on both alike; the first upload
    // of each opens the connection and warms the store, and is not counted.
    PlainLibcurl reference(gateway, bucket);
    std::vector<double> libcurl;
    std::vector<double> transport;
    for (int i = 0; i <= count; ++i) {
      const double plain = micros([&] { return reference.upload(file); });
      const double ours = micros([&] { return publishAndWait(publisher, file); });
      if (plain < 0 || ours < 0) {
        std::fprintf(stderr, "an upload failed: %s\n", qPrintable(publisher.fault()));
        return 1;
      }
      if (i > 0) {
        libcurl.push_back(plain);
        transport.push_back(ours);
      }
    }
    std::printf("%5d KB %12.0f %12.0f %10.2f\n", kilobytes, median(libcurl), median(transport),
                median(transport) / median(libcurl));
    {
      // A publisher of its own, whose uploads still running end with it.
      vantelo::S3Publisher beside;
      beside.configure(destination);
      printCallerSide(beside, file, picture, count);
    }
  }
  return 0;
}
