#pragma once

#include "settings/settings_store.h"

#include <QString>

namespace vantelo {

/// The settings store as a plain INI file, `$XDG_CONFIG_HOME/<application>.ini` (`~/.config`
/// when unset): "Palomir/Vantelo" lives in `Palomir/Vantelo.ini`. Every writeAll reads the file
/// afresh, changes its keys and replaces the file once, atomically, so an edit made while the
/// station runs is kept and a crash or a full disk never leaves a truncated or half-saved store.
/// A file its owner may not write (`chmod 0444`) is never replaced, not even by root. The file
/// and the directories it creates are private to the user, because the store holds passwords.
class IniSettingsStore final : public SettingsStore {
public:
  /// The store file of `application` under the user's configuration directory.
  static QString filePathFor(const QString& application);

  explicit IniSettingsStore(QString filePath);

  const QString& filePath() const { return filePath_; }

  QString read(const QString& section, const QString& key,
               const QString& defaultText) const override;
  /// False, with the file untouched, when a name or text holds a line break (it would become a
  /// line of its own), when an existing file cannot be read (it is never replaced by a store that
  /// lost its keys) or is read-only for its owner, or when the new file cannot be written.
  bool writeAll(const QList<SettingsWrite>& writes) override;
  QString lastError() const override { return lastError_; }

private:
  bool fail(QString reason);

  QString filePath_;
  QString lastError_;
};

} // namespace vantelo
