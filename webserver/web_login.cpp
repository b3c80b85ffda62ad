/*
 * Takes each login through gates ordered from cheap to costly: whether accounts exist, whether
 * credentials came, the throttle, the remembered digests, and last a password hash check on the
 * thread pool. finish() ends each counted attempt: it tells the throttle the outcome and remembers
 * a success. The accounts, the throttle and the digests have no lock, so the pool's work gets
 * copies and posts its result back to this object's thread.
 */
#include "webserver/web_login.h"

#include "webserver/password_hash.h"
#include "webserver/request_rules.h"

#include <QMessageAuthenticationCode>

#include <openssl/rand.h>

#include <algorithm>

namespace vantelo {

namespace {

/// Hash checks at once; each takes a few tens of megabytes while it runs.
constexpr int kConcurrentChecks = 2;
/// Logins remembered; the set starts afresh when full.
constexpr qsizetype kMostRemembered = 256;
constexpr qsizetype kDigestKeyBytes = 32;

QByteArray randomBytes(qsizetype count) {
  QByteArray bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    // Without randomness nothing can be remembered safely; every login is then checked.
    return {};
  }
  return bytes;
}

} // namespace

WebLogin::WebLogin(LoginThrottle::Clock clock, QObject* parent)
    : QObject(parent), throttle_(std::move(clock)), digestKey_(randomBytes(kDigestKeyBytes)) {
  checks_.setMaxThreadCount(kConcurrentChecks);
}

WebLogin::~WebLogin() {
  // Queued checks are dropped, so only those already running are waited for; they still use this
  // object to post their result.
  checks_.clear();
  checks_.waitForDone();
}

void WebLogin::setAccounts(std::vector<WebAccount> accounts) {
  accounts_ = std::move(accounts);
  // The digests were earned against the old accounts; kept, they would let in a removed user or a
  // replaced password.
  remembered_.clear();
  if (!accounts_.empty() && unknownNameHash_.isEmpty()) {
    unknownNameHash_ = hashPassword(randomBytes(kDigestKeyBytes).toBase64());
  }
}

QByteArray WebLogin::rememberedKey(const QByteArray& name, const QByteArray& password) const {
  if (digestKey_.isEmpty()) {
    return {};
  }
  // The zero byte keeps the pairs "ab", "c" and "a", "bc" apart, which would otherwise both digest
  // "abc".
  return QMessageAuthenticationCode::hash(name + '\0' + password, digestKey_,
                                          QCryptographicHash::Sha256);
}

void WebLogin::judge(const QString& address, const QByteArray& authorization, Decided decided) {
  if (!isRequired()) {
    decided(Verdict::Allowed);
    return;
  }
  if (authorization.isEmpty()) {
    decided(Verdict::NoCredentials);
    return;
  }
  if (!throttle_.mayTry(address)) {
    decided(Verdict::LockedOut);
    return;
  }
  const std::optional<BasicCredentials> credentials = basicCredentials(authorization);
  const QByteArray remembered =
      credentials ? rememberedKey(credentials->name, credentials->password) : QByteArray();
  if (!remembered.isEmpty() && remembered_.contains(remembered)) {
    decided(Verdict::Allowed);
    return;
  }
  // From here the attempt counts, so both ways on lead to finish(), which reports the outcome to
  // the throttle. A remembered login has returned before this and leaves the throttle untouched.
  throttle_.checkStarted(address);
  if (!credentials || credentials->name.isEmpty() || credentials->password.isEmpty()) {
    finish(address, {}, false, decided);
    return;
  }
  const auto account = std::find_if(
      accounts_.begin(), accounts_.end(),
      [&credentials](const WebAccount& a) { return a.name == credentials->name; });
  const bool known = account != accounts_.end();
  const QByteArray hash = known ? account->hash : unknownNameHash_;
  checks_.start([this, address, remembered, known, hash, password = credentials->password,
                 decided = std::move(decided)] {
    // The order matters: with known first, && would skip the hash check for an unknown name and
    // answer sooner.
    const bool matched = passwordMatches(password, hash) && known;
    QMetaObject::invokeMethod(
        this, [this, address, remembered, matched, decided] {
          finish(address, remembered, matched, decided);
        },
        Qt::QueuedConnection);
  });
}

void WebLogin::finish(const QString& address, const QByteArray& remembered, bool matched,
                      const Decided& decided) {
  const bool lockedOut = throttle_.decided(address, !matched);
  if (matched) {
    // A success that finds 256 digests empties the set first; the logins forgotten cost one more
    // check each.
    if (remembered_.size() >= kMostRemembered) {
      remembered_.clear();
    }
    if (!remembered.isEmpty()) {
      remembered_.insert(remembered);
    }
    decided(Verdict::Allowed);
    return;
  }
  emit loginFailed(address, lockedOut);
  decided(Verdict::Refused);
}

} // namespace vantelo
