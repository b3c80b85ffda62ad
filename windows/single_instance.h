#pragma once

#include <QLockFile>
#include <QString>

namespace vantelo {

/// A station's claim to be the one running on its settings file: a lock file in the user's
/// runtime directory, named after the settings file and held for the program's life. Two
/// stations on two settings files run side by side; a lock left by a process that died is taken
/// over.
class SingleInstance {
public:
  explicit SingleInstance(const QString& settingsFile);

  /// True when this process now holds the lock; false when another running station does.
  bool acquire();

  static QString lockFilePath(const QString& settingsFile);

private:
  QLockFile lock_;
};

} // namespace vantelo
