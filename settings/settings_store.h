#pragma once

#include <QList>
#include <QString>

namespace vantelo {

/// One text a write stores: `text` under `key` in `section`.
struct SettingsWrite {
  QString section;
  QString key;
  QString text;
};

/// The per-user settings store: text values addressed by section and key, for the one
/// application the store was opened for. Every operation runs on the caller's thread and
/// finishes before returning.
class SettingsStore {
public:
  virtual ~SettingsStore() = default;

  /// The stored text of `key` in `section`, or `defaultText` when the key is not present.
  /// Reading never fails.
  virtual QString read(const QString& section, const QString& key,
                       const QString& defaultText) const = 0;
  /// Stores the texts in their order as one change: all of them or, when any cannot be stored,
  /// none, the store staying as it was. False in that case, with the reason in lastError().
  virtual bool writeAll(const QList<SettingsWrite>& writes) = 0;
  /// Why the last failed writeAll failed, in words for the user.
  virtual QString lastError() const = 0;

  /// Stores one text as a change of its own.
  bool write(const QString& section, const QString& key, const QString& text) {
    return writeAll({{section, key, text}});
  }
};

} // namespace vantelo
