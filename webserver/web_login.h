#pragma once

#include "webserver/login_throttle.h"
#include "webserver/web_accounts.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <vector>

namespace vantelo {

/// HTTP Basic logins against the web server's accounts. A password hash takes tens of
/// milliseconds to check, so checks run on a small pool of their own and their verdicts come
/// back through the event loop: no request waits for another's check, and neither do captures.
/// A login that succeeded is remembered (a keyed digest of name and password, never the
/// password) so that the many requests of one page cost one check. An unknown name costs a
/// check like a known one, so the time of a refusal tells nothing about the names.
class WebLogin : public QObject {
  Q_OBJECT

public:
  enum class Verdict {
    Allowed,
    /// No credentials came: 401, not counted as a guess.
    NoCredentials,
    /// Wrong, unknown or malformed: 401, counted.
    Refused,
    /// Too many failures from the address: 429, the credentials were not looked at.
    LockedOut,
  };
  using Decided = std::function<void(Verdict)>;

  explicit WebLogin(LoginThrottle::Clock clock = {}, QObject* parent = nullptr);
  ~WebLogin() override;

  WebLogin(const WebLogin&) = delete;
  WebLogin& operator=(const WebLogin&) = delete;

  /// The accounts from now on; none: every request is allowed.
  void setAccounts(std::vector<WebAccount> accounts);
  bool isRequired() const { return !accounts_.empty(); }

  /// Judges a request's Authorization value from `address`. `decided` is called once: at once
  /// when no check of a hash is needed, else from the event loop once the check is done.
  void judge(const QString& address, const QByteArray& authorization, Decided decided);

signals:
  /// A login from `address` failed; `lockedOut` when this failure locked the address out.
  void loginFailed(const QString& address, bool lockedOut);

private:
  QByteArray rememberedKey(const QByteArray& name, const QByteArray& password) const;
  void finish(const QString& address, const QByteArray& remembered, bool matched,
              const Decided& decided);

  std::vector<WebAccount> accounts_;
  /// A hash of nothing anyone knows, checked for names no account has.
  QByteArray unknownNameHash_;
  LoginThrottle throttle_;
  QByteArray digestKey_;
  QSet<QByteArray> remembered_;
  QThreadPool checks_;
};

} // namespace vantelo
