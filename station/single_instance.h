#pragma once

#include <QLockFile>
#include <QString>

namespace vantelo {

/// The station's claim to be the one running instance: a lock file in the user's runtime
/// directory, held for the program's life. A lock left by a process that died is taken over.
class SingleInstance {
public:
  SingleInstance();

  /// True when this process now holds the lock; false when another running station does.
  bool acquire();

  static QString lockFilePath();

private:
  QLockFile lock_;
};

} // namespace vantelo
