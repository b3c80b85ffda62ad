#pragma once

#include "webserver/tls_context.h"

#include <QString>

#include <sys/types.h>

#include <array>
#include <ctime>
#include <memory>

namespace vantelo {

/// The certificate and key files a running web server was loaded from, looked at again for a
/// renewal: certbot and the like replace them in place, and a server that read them only at its
/// start would go on serving the old certificate until it expired. A changed pair is loaded and
/// checked whole before it is taken, so a half-written or mismatched pair never reaches a client.
class CertificateRenewal {
public:
  /// What a look found.
  struct Outcome {
    /// The renewed pair, loaded and checked; null while nothing changed or it did not load.
    std::shared_ptr<const TlsContext> renewed;
    /// Why a changed pair did not load; told once for each change of the files, not at each look.
    QString failure;
  };

  /// Watches the pair as the files are now, which is what the server loaded.
  CertificateRenewal(QString certificateFile, QString keyFile);

  /// Loads the pair when either file changed since it was last taken or refused.
  [[nodiscard]] Outcome check();

private:
  /// What tells a file renewed: another file in its place (a moved link, a rename over it) or
  /// new contents in the same one.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Stamp& other) const;
  };
  using PairStamp = std::array<Stamp, 2>;
  [[nodiscard]] PairStamp stampNow() const;

  QString certificateFile_;
  QString keyFile_;
  PairStamp taken_;
  PairStamp refused_;
};

} // namespace vantelo
