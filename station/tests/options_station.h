/*
 * Brings up a station over recorders, together with an options form, for tests of the options
 * procedures. Construction starts the station from the stored texts; a test then calls open() to
 * fill the form and apply() or ok() to carry it out, all on the same store.
 */
#pragma once

#include "station/apply_options.h"
#include "station/options_dialog.h"
#include "station/startup.h"

#include "fake_dialup.h"
#include "korrin32.h"
#include "station_fakes.h"

#include <QList>

namespace vantelo::test {

// Keeps the busy switches in the order they came, so a test can check the sequence.
class RecordingWindow final : public OptionsWindow {
public:
  void setBusy(bool on) override { busy << on; }
  QList<bool> busy;
};

/// A station started on the given drivers over recorders, and the form the options procedures
/// fill when a test opens the dialog over it.
struct OptionsStation : StationRecorders {
  explicit OptionsStation(const char* drivers, QMap<QString, QString> stored = {},
                          QStringList entries = {}) {
    UseDrivers(drivers);
    dialup.Entries = std::move(entries);
    // Inserted after the caller's texts, so it replaces any image path among them and points into
    // the temporary directory.
    stored.insert(QStringLiteral("Settings/TargetDirectoryOfImage"),
                  programDirectory.filePath(QStringLiteral("tarnix.jpg")));
    store.values = std::move(stored);
    buildContext(settings, ftp, dialup, programDirectory.path());
    if (!StartStation(*ctx, store)) {
      qFatal("the station of the options tests did not start");
    }
    // Changes counted during the start are dropped, so that a test sees only its own.
    store.changes = 0;
  }
  ~OptionsStation() { MIPTVDriverDisconnect(ctx->state.CaptureWindowHandle); }
  OptionsStation(const OptionsStation&) = delete;
  OptionsStation& operator=(const OptionsStation&) = delete;

  void open() { OpenOptionsForm(*ctx, store, form); }
  bool apply() { return ApplyOptions(*ctx, store, form, window); }
  bool ok() {
    // A refused confirmation returns before CloseOptionsForm is reached.
    if (!ConfirmOptions(*ctx, store, form, window)) {
      return false;
    }
    CloseOptionsForm(*ctx, form);
    return true;
  }
  StationState& state() { return ctx->state; }

  QTemporaryDir programDirectory;
  Settings settings;
  RecordingFtp ftp;
  FakeDialUp dialup;
  MemoryStore store;
  OptionsForm form;
  RecordingWindow window;
};

} // namespace vantelo::test
