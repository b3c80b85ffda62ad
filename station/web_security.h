#pragma once

#include "webserver/tls_context.h"
#include "webserver/web_accounts.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

namespace vantelo {

struct Settings;

/// The [Web] settings as the web server takes them, and where it keeps a certificate it made.
struct WebSecurity {
  bool tls = false;
  QString certificateFile;
  QString keyFile;
  QString users;
  /// The settings file's directory: a certificate of the station's own is kept there.
  QString settingsDirectory;
  /// How often a running server looks whether its certificate and key files were renewed.
  std::chrono::milliseconds renewalCheck{std::chrono::minutes(1)};

  bool operator==(const WebSecurity&) const = default;
};

/// The [Web] settings of `settings`; `settingsDirectory` empty: the default settings file's.
WebSecurity webSecurityOf(const Settings& settings, const QString& settingsDirectory);

/// Names of the certificate and key the station makes for itself, in the settings directory.
inline constexpr const char* kOwnCertificateName = "web-certificate.pem";
inline constexpr const char* kOwnKeyName = "web-key.pem";

/// What the web server starts with, or why it cannot start.
struct PreparedWebSecurity {
  std::shared_ptr<const TlsContext> tls;
  std::vector<WebAccount> accounts;
  /// Why the server must not start; empty when it may.
  QString failure;
  /// The certificate and key served and the certificate's SHA-256 fingerprint, to be logged
  /// for users to compare.
  QString certificateFile;
  QString keyFile;
  QString fingerprint;
  /// The certificate was made now.
  bool certificateMade = false;
};

/// Reads the accounts and loads the certificate, making one for `hostNames` when both files are
/// empty and none is there yet. Accounts without TLS refuse the start: their passwords would
/// cross the network in the clear.
PreparedWebSecurity prepareWebSecurity(const WebSecurity& security, const QStringList& hostNames);

} // namespace vantelo
