/*
 * Makes two self-signed authorities and one server certificate by running openssl step by step in
 * a temporary directory, all in the constructor. The first authority signs the server's request; a
 * client that trusts only the second has to reject the server. Check made() first, because the
 * path getters answer whether or not the files were written.
 */
#include "test_certificates.h"

#include "loopback_daemon.h"

#include <QFile>

namespace vantelo::test {

namespace {
const QString kOpenssl = QStringLiteral("openssl");
}

TestCertificates::TestCertificates() {
  const QString request = Files.filePath(QStringLiteral("server.csr"));
  const QString extensions = Files.filePath(QStringLiteral("server.ext"));
  QFile ext(extensions);
  if (!ext.open(QIODevice::WriteOnly) ||
      ext.write("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n") < 0) {
    return;
  }
  // Closing flushes the text to disk before openssl, a separate process, reads it.
  ext.close();
  // The chain stops at the first failure. Its order matters: signing needs ca.pem and ca.key from
  // the first step and the request from the third.
  Made =
      makeAuthority(QStringLiteral("ca")) && makeAuthority(QStringLiteral("other-ca")) &&
      runTool(kOpenssl, {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                         QStringLiteral("-keyout"), serverKey(), QStringLiteral("-subj"),
                         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-out"), request}) &&
      runTool(kOpenssl,
              {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
               QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"),
               Files.filePath(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
               QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), extensions,
               QStringLiteral("-out"), serverCertificate()});
}

// `req -x509` writes a self-signed certificate instead of a request. "ca" gives ca.key, ca.pem and
// the subject "Vantelo test ca".
bool TestCertificates::makeAuthority(const QString& name) {
  return runTool(kOpenssl,
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                  QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), Files.filePath(name + QStringLiteral(".key")),
                  QStringLiteral("-subj"), QStringLiteral("/CN=Vantelo test ") + name,
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-out"),
                  Files.filePath(name + QStringLiteral(".pem"))});
}

} // namespace vantelo::test
