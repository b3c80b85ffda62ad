#pragma once

#include "settings/settings_store.h"

#include <QString>

namespace vantelo {

/// The settings store as a plain INI file, `$XDG_CONFIG_HOME/<application>.ini` (`~/.config`
/// when unset): "Palomir/Vantelo" lives in `Palomir/Vantelo.ini`. Every write reads the file
/// afresh, changes one key and replaces the file atomically, so an edit made while the station
/// runs is kept and a crash or a full disk never leaves a truncated store. The file and the
/// directories it creates are private to the user, because the store holds passwords.
class IniSettingsStore final : public SettingsStore {
public:
  /// The store file of `application` under the user's configuration directory.
  static QString filePathFor(const QString& application);

  explicit IniSettingsStore(QString filePath);

  const QString& filePath() const { return filePath_; }

  QString read(const QString& section, const QString& key,
               const QString& defaultText) const override;
  /// False when the text holds a line break (it would become a line of its own), when an
  /// existing file cannot be read (it is never replaced by a store that lost its keys), or when
  /// the new file cannot be written.
  bool write(const QString& section, const QString& key, const QString& text) override;

private:
  QString filePath_;
};

} // namespace vantelo
