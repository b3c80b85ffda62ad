#pragma once

#include <QString>

namespace vantelo {

/// The per-user settings store: text values addressed by section and key, for the one
/// application the store was opened for. Both operations run on the caller's thread and finish
/// before returning.
class SettingsStore {
public:
  virtual ~SettingsStore() = default;

  /// The stored text of `key` in `section`, or `defaultText` when the key is not present.
  /// Reading never fails.
  virtual QString read(const QString& section, const QString& key,
                       const QString& defaultText) const = 0;
  /// Stores `text` under `key` in `section`; false when it could not be stored.
  virtual bool write(const QString& section, const QString& key, const QString& text) = 0;
};

} // namespace vantelo
