#pragma once

#include "settings/settings_store.h"

#include <memory>

namespace vantelo {

class StationLog;
class Station;

/// The settings store as a snapshot sees it: the station's store read as it stands, except that
/// nothing starts by itself (AutoStart, WebServer and LoadInTray read False), and nothing is
/// written back, so a snapshot leaves the settings file as it found it.
class SnapshotSettingsStore final : public SettingsStore {
public:
  explicit SnapshotSettingsStore(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {}

  QString read(const QString& section, const QString& key,
               const QString& defaultText) const override;
  bool writeAll(const QList<SettingsWrite>&) override { return true; }
  QString lastError() const override { return {}; }

private:
  std::unique_ptr<SettingsStore> store_;
};

/// --snapshot: starts the station on a SnapshotSettingsStore, takes one picture with the
/// configured camera and settings, writes it as the capture cycle would, and shuts the station
/// down. Returns the exit code: 0 when the picture was written; 1 otherwise, with the reason in
/// the log.
[[nodiscard]] int RunSnapshot(Station& station, StationLog& log);

} // namespace vantelo
