#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vantelo::test {

/// A certificate authority of the test's own, a server certificate it signs for 127.0.0.1, and
/// a second authority that signed nothing the server shows; made with openssl for one test.
class TestCertificates {
public:
  TestCertificates();

  bool made() const { return Made; }
  QString caFile() const { return Files.filePath(QStringLiteral("ca.pem")); }
  QString otherCaFile() const { return Files.filePath(QStringLiteral("other-ca.pem")); }
  QString serverCertificate() const { return Files.filePath(QStringLiteral("server.pem")); }
  QString serverKey() const { return Files.filePath(QStringLiteral("server.key")); }

private:
  bool makeAuthority(const QString& name);

  QTemporaryDir Files;
  bool Made = false;
};

} // namespace vantelo::test
