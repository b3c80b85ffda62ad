/*
 * Turns the [Web] settings into what the web server starts with, or into the reason it must not
 * start. webSecurityOf gathers the settings and settles the directory; prepareWebSecurity then
 * checks the accounts, the TLS switch, the pair of file names and the certificate itself,
 * returning at the first failure. Callers must look at failure first, since fields filled by
 * earlier steps keep their values: accounts is already set when loading the certificate fails.
 */
#include "station/web_security.h"

#include "settings/ini_settings_store.h"
#include "settings/settings.h"
#include "webserver/self_signed_certificate.h"

#include <QDir>
#include <QFileInfo>

namespace vantelo {

namespace {

QString refusal(const QString& reason) {
  return QStringLiteral("The web server does not start: %1").arg(reason);
}

} // namespace

WebSecurity webSecurityOf(const Settings& settings, const QString& settingsDirectory) {
  // The list stops before renewalCheck, which so keeps its default of one minute.
  return {settings.WebTLS, settings.WebCertificateFile, settings.WebKeyFile, settings.WebUsers,
          settingsDirectory.isEmpty()
              ? QFileInfo(IniSettingsStore::filePathFor(QString::fromLatin1(kSettingsAppName)))
                    .absolutePath()
              : settingsDirectory};
}

PreparedWebSecurity prepareWebSecurity(const WebSecurity& security, const QStringList& hostNames) {
  PreparedWebSecurity prepared;
  WebAccounts accounts = parseWebUsers(security.users);
  if (!accounts.error.isEmpty()) {
    prepared.failure = refusal(accounts.error);
    return prepared;
  }
  if (!accounts.accounts.empty() && !security.tls) {
    prepared.failure = refusal(QStringLiteral(
        "[Web] Users are set while TLS is off, and passwords must not cross the network in the "
        "clear. Set TLS=True in [Web], or remove Users."));
    return prepared;
  }
  prepared.accounts = std::move(accounts.accounts);
  // With TLS off, only an empty account list gets this far: the result has no failure, no accounts
  // and a null tls.
  if (!security.tls) {
    return prepared;
  }
  QString certificate = security.certificateFile;
  QString key = security.keyFile;
  // True when exactly one of the two names is set.
  if (certificate.isEmpty() != key.isEmpty()) {
    prepared.failure = refusal(QStringLiteral(
        "[Web] CertificateFile and KeyFile name a certificate and its key together; set both, or "
        "leave both empty for a certificate of the station's own."));
    return prepared;
  }
  if (certificate.isEmpty()) {
    const QDir directory(security.settingsDirectory);
    certificate = directory.filePath(QString::fromLatin1(kOwnCertificateName));
    key = directory.filePath(QString::fromLatin1(kOwnKeyName));
    // Both files must be absent before a new pair is made. If just one exists, nothing is
    // generated over it, and TlsContext::load decides on the pair as it stands.
    if (!QFileInfo::exists(certificate) && !QFileInfo::exists(key)) {
      QDir().mkpath(security.settingsDirectory);
      if (const QString failure = makeSelfSignedCertificate(certificate, key, hostNames);
          !failure.isEmpty()) {
        prepared.failure = refusal(failure);
        return prepared;
      }
      // Stays false on later starts, which find the files made here and load them.
      prepared.certificateMade = true;
    }
  }
  TlsContext::Loaded loaded = TlsContext::load(certificate, key);
  if (!loaded.context) {
    prepared.failure = refusal(loaded.error);
    return prepared;
  }
  prepared.tls = std::move(loaded.context);
  prepared.certificateFile = certificate;
  prepared.keyFile = key;
  prepared.fingerprint = prepared.tls->fingerprint();
  return prepared;
}

} // namespace vantelo
