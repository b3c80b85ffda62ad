/*
 * Notices replaced certificate files by their file status and loads the new pair. `check` stamps
 * both files and compares the result with the pair last taken and the pair last refused. A stamp
 * that matches neither leads to a load, whose outcome decides which of the two it replaces.
 */
#include "station/web_certificate_renewal.h"

#include <QFile>

#include <sys/stat.h>

namespace vantelo {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// The status change time catches a rewrite that keeps the size and puts the old modification time
// back.
bool CertificateRenewal::Stamp::operator==(const Stamp& other) const {
  return exists == other.exists && device == other.device && inode == other.inode &&
         size == other.size && sameTime(modified, other.modified) &&
         sameTime(changed, other.changed);
}

// `stampNow` reads both paths, so they must stay declared ahead of `taken_`, as members are
// initialised in declaration order.
CertificateRenewal::CertificateRenewal(QString certificateFile, QString keyFile)
    : certificateFile_(std::move(certificateFile)), keyFile_(std::move(keyFile)),
      taken_(stampNow()), refused_(taken_) {}

CertificateRenewal::PairStamp CertificateRenewal::stampNow() const {
  PairStamp stamps;
  const QString* files[] = {&certificateFile_, &keyFile_};
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    // Links are followed: certbot renews by pointing them at new files.
    struct stat status {};
    // A file that cannot be examined keeps the empty stamp, so its disappearance and its return
    // both count as changes.
    if (::stat(QFile::encodeName(*files[i]).constData(), &status) == 0) {
      stamps[i] = {true,           status.st_dev,  status.st_ino,
                   status.st_size, status.st_mtim, status.st_ctim};
    }
  }
  return stamps;
}

CertificateRenewal::Outcome CertificateRenewal::check() {
  // Stamped before the load: files that change while it reads them are looked at again next time.
  const PairStamp now = stampNow();
  if (now == taken_ || now == refused_) {
    return {};
  }
  TlsContext::Loaded loaded = TlsContext::load(certificateFile_, keyFile_);
  if (!loaded.context) {
    refused_ = now;
    return {nullptr, loaded.error};
  }
  taken_ = now;
  return {std::move(loaded.context), {}};
}

} // namespace vantelo
