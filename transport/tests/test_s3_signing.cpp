// The request signing against the examples AWS publishes for Signature Version 4: the generic
// test suite's requests (credentials AKIDEXAMPLE, service "service", 2015-08-30 12:36:00 UTC) for
// the path and query encoding, and the S3 documentation's requests (AKIAIOSFODNN7EXAMPLE,
// examplebucket, 2013-05-24) through the connection the publisher uses. Each request goes to a
// listener on 127.0.0.1 that keeps what it received; the host and the time are the examples',
// given as headers, which libcurl signs in place of its own.
#include "transport/s3_request.h"

#include <QTest>

#include <curl/curl.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using vantelo::S3Connection;
using vantelo::S3Request;
using vantelo::S3Signer;

namespace {

/// Takes one request on a loopback port, answers 200, and keeps the request's head.
class OneRequestListener {
public:
  OneRequestListener() {
    Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(Socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(Socket, 1) != 0 ||
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    Port = ntohs(address.sin_port);
    Thread = std::thread([this] { serve(); });
  }
  ~OneRequestListener() {
    if (Thread.joinable()) {
      Thread.join();
    }
    ::close(Socket);
  }
  OneRequestListener(const OneRequestListener&) = delete;
  OneRequestListener& operator=(const OneRequestListener&) = delete;

  QString url(const std::string& pathAndQuery) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(Port) + QString::fromStdString(pathAndQuery);
  }
  /// The request's head, once the request is over.
  QByteArray head() {
    Thread.join();
    return Head;
  }

private:
  void serve() {
    const int client = ::accept(Socket, nullptr, nullptr);
    if (client < 0) {
      return;
    }
    QByteArray received;
    char buffer[4096];
    while (!received.contains("\r\n\r\n")) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) {
        break;
      }
      received.append(buffer, got);
    }
    Head = received.left(received.indexOf("\r\n\r\n"));
    // A body that follows is not read: the answer comes first, and the connection closes.
    static constexpr char kAnswer[] =
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)::send(client, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
  }

  int Socket = -1;
  int Port = 0;
  std::thread Thread;
  QByteArray Head;
};

/// The signature of the Authorization header in `head`.
QByteArray signatureIn(const QByteArray& head) {
  for (const QByteArray& line : head.split('\n')) {
    if (line.startsWith("Authorization:")) {
      return line.mid(line.indexOf("Signature=") + 10).trimmed();
    }
  }
  return {};
}

constexpr const char* kSuiteAccessKey = "AKIDEXAMPLE";
constexpr const char* kSuiteSecretKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
constexpr const char* kS3AccessKey = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* kS3SecretKey = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

using Parameters = std::vector<std::pair<std::string, std::string>>;

} // namespace

Q_DECLARE_METATYPE(Parameters)

class TestS3Signing : public QObject {
  Q_OBJECT

private slots:
  void encodesAsTheSignatureWants_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::newRow("unreserved and slash") << "Az09-._~/x"
                                          << "Az09-._~/x";
    QTest::newRow("time stamp") << "cam/12:30:00+1.jpg"
                                << "cam/12%3A30%3A00%2B1.jpg";
    QTest::newRow("space and percent") << "a b%c"
                                       << "a%20b%25c";
    QTest::newRow("UTF-8") << QStringLiteral("\u00fcber/\u30ab") << "%C3%BCber/%E3%82%AB";
    QTest::newRow("reserved") << "?#[]@!$&'()*,;="
                              << "%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2C%3B%3D";
  }
  void encodesAsTheSignatureWants() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(vantelo::s3EncodePath(text.toStdString())), path);
  }

  void sortsAndEncodesQueries() {
    QCOMPARE(vantelo::s3CanonicalQuery({{"prefix", "a/b c"}, {"max-keys", "2"}, {"acl", ""}}),
             std::string("acl=&max-keys=2&prefix=a%2Fb%20c"));
  }

  // The generic suite's GET requests, signed by libcurl over the path and query the encoding
  // functions make: libcurl signs both as written.
  void matchesTheSuiteExamples_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Parameters>("query");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("get-vanilla")
        << "/" << Parameters{}
        << QByteArray("5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
    QTest::newRow("get-vanilla-query-order-key-case")
        << "/" << Parameters{{"Param2", "value2"}, {"Param1", "value1"}}
        << QByteArray("b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500");
    QTest::newRow("get-vanilla-empty-query-key")
        << "/" << Parameters{{"Param1", "value1"}}
        << QByteArray("a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb");
    QTest::newRow("get-vanilla-utf8-query")
        << "/" << Parameters{{"\xe1\x88\xb4", "bar"}}
        << QByteArray("2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04");
    QTest::newRow("get-utf8")
        << QStringLiteral("/\u1234") << Parameters{}
        << QByteArray("8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85");
    QTest::newRow("get-space")
        << "/example space/" << Parameters{}
        << QByteArray("652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741");
  }
  void matchesTheSuiteExamples() {
    QFETCH(QString, path);
    QFETCH(Parameters, query);
    QFETCH(QByteArray, signature);
    OneRequestListener listener;
    const std::string canonicalQuery = vantelo::s3CanonicalQuery(query);
    const std::string url = listener
                                .url(vantelo::s3EncodePath(path.toStdString()) +
                                     (canonicalQuery.empty() ? "" : "?" + canonicalQuery))
                                .toStdString();
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Host: example.amazonaws.com");
    headers = curl_slist_append(headers, "X-Amz-Date: 20150830T123600Z");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, "aws:amz:us-east-1:service");
    curl_easy_setopt(curl, CURLOPT_USERNAME, kSuiteAccessKey);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, kSuiteSecretKey);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    QCOMPARE(curl_easy_perform(curl), CURLE_OK);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    QCOMPARE(signatureIn(listener.head()), signature);
  }

  // The S3 documentation's requests through the publisher's connection, which adds the payload's
  // hash itself.
  void matchesTheS3Examples_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Parameters>("query");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("GET object")
        << "GET"
        << "/test.txt" << Parameters{} << QStringList{"Range: bytes=0-9"} << QByteArray()
        << QByteArray("f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
    QTest::newRow("PUT object")
        << "PUT"
        << "/test$file.text" << Parameters{}
        << QStringList{"Date: Fri, 24 May 2013 00:00:00 GMT",
                       "x-amz-storage-class: REDUCED_REDUNDANCY"}
        << QByteArray("Welcome to Amazon S3.")
        << QByteArray("98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
    QTest::newRow("GET bucket lifecycle")
        << "GET"
        << "/" << Parameters{{"lifecycle", ""}} << QStringList{} << QByteArray()
        << QByteArray("fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543");
    QTest::newRow("GET bucket (list objects)")
        << "GET"
        << "/" << Parameters{{"prefix", "J"}, {"max-keys", "2"}} << QStringList{} << QByteArray()
        << QByteArray("34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");
  }
  void matchesTheS3Examples() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(Parameters, query);
    QFETCH(QStringList, headers);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, signature);
    OneRequestListener listener;
    S3Request request;
    request.Method = method.toStdString();
    const std::string canonicalQuery = vantelo::s3CanonicalQuery(query);
    request.Url = listener
                      .url(vantelo::s3EncodePath(path.toStdString()) +
                           (canonicalQuery.empty() ? "" : "?" + canonicalQuery))
                      .toStdString();
    request.Headers = {"Host: examplebucket.s3.amazonaws.com", "X-Amz-Date: 20130524T000000Z"};
    for (const QString& header : headers) {
      request.Headers.push_back(header.toStdString());
    }
    request.Body = body;
    request.StallTimeoutSeconds = 10;
    S3Connection connection;
    const S3Signer signer{kS3AccessKey, kS3SecretKey, "us-east-1", "s3"};
    QCOMPARE(connection.perform(signer, request).Status, 200L);
    QCOMPARE(signatureIn(listener.head()), signature);
  }
};

QTEST_GUILESS_MAIN(TestS3Signing)
#include "test_s3_signing.moc"
