#pragma once

#include <QString>
#include <QStringList>

namespace vantelo {

/// Makes a self-signed certificate for `hostNames` (the first one its subject; every one, with
/// localhost, 127.0.0.1 and ::1, in its alternative names) with a new P-256 key, valid for ten
/// years, and writes both as PEM: the key private to the user (0600). Each file is replaced
/// whole or not at all. @return why it failed; empty when both files are written.
[[nodiscard]] QString makeSelfSignedCertificate(const QString& certificateFile,
                                                const QString& keyFile,
                                                const QStringList& hostNames);

} // namespace vantelo
