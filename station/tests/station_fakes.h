#pragma once

#include "interfaces/dialup_control.h"
#include "interfaces/ftp_control.h"
#include "interfaces/message_box.h"
#include "interfaces/serial_line.h"
#include "interfaces/shell.h"
#include "interfaces/sound_control.h"
#include "interfaces/tests/recording_message_box.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "station/station.h"
#include "station/station_context.h"
#include "station/station_runtime.h"
#include "station/station_view.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace vantelo::test {

/// The window and the Station as the procedures see them, recording what they asked.
class FakeView final : public StationView, public StationRuntime {
public:
  void setStatusCaption(const ShownText& text) override { captions << text.english(); }
  bool mainWindowVisible() const override { return visible; }
  void centerMainWindow() override { ++centered; }
  int32_t previewWindow() const override { return 0; }
  void setVideoButtonFace(VideoFace face) override { videoFace = face; }
  void setVideoButtonEnabled(bool enabled) override { videoEnabled = enabled; }
  void setSnapshotButtonFace(SnapshotFace face) override { snapshotFace = face; }
  void setSnapshotButtonEnabled(bool enabled) override { snapshotEnabled = enabled; }
  void setTimerInterval(int milliseconds) override { interval = milliseconds; }
  void setTimerEnabled(bool enabled) override { timer = enabled; }
  bool timerEnabled() const override { return timer; }
  void refreshTray() override { ++trayRefreshes; }
  void loadTray() override { ++trayLoads; }
  void unloadTray() override { ++trayUnloads; }
  void showSplashModal() override { ++splashes; }
  void loadWebServer() override { ++webServerLoads; }
  void unloadWebServer() override { ++webServerUnloads; }
  void showProblems(const ShownText& summary) override { summaries << summary.english(); }
  void announceProblem(const QString& line) override { announced << line; }
  void addDebugLine(const QString& line) override { debugLines << line; }
  int debugLineCount() const override { return static_cast<int>(debugLines.size()); }
  void clearDebugList() override { debugLines.clear(); }
  void processEvents() override { ++eventPumps; }
  void waitProcessingEvents(int milliseconds) override { waits.push_back(milliseconds); }

  QStringList captions;
  bool visible = true;
  int centered = 0;
  VideoFace videoFace = VideoFace::VideoOn;
  bool videoEnabled = false;
  SnapshotFace snapshotFace = SnapshotFace::SnapshotUp;
  bool snapshotEnabled = true;
  int interval = 0;
  bool timer = false;
  int trayRefreshes = 0;
  int trayLoads = 0;
  int trayUnloads = 0;
  int splashes = 0;
  int webServerLoads = 0;
  int webServerUnloads = 0;
  QStringList debugLines;
  QStringList summaries; ///< each summary shown, in order
  QStringList announced; ///< each line that said a problem began or ended
  int eventPumps = 0;
  std::vector<int> waits;
};

class RecordingSound final : public SoundControl {
public:
  void configure() override { log << QStringLiteral("configure"); }
  void setFileName(const QString& path) override { log << QStringLiteral("file ") + path; }
  void command(const QString& name) override { log << name; }
  QStringList log;
};

class RecordingSerial final : public SerialLine {
public:
  bool send(const QString& commPort, const QByteArray& bytes) override {
    sent.emplace_back(commPort, bytes);
    return failure.isEmpty();
  }
  QString lastError() const override { return failure; }
  std::vector<std::pair<QString, QByteArray>> sent;
  /// While set, every send fails with it as the reason.
  QString failure;
};

class RecordingShell final : public Shell {
public:
  void open(const QUrl& url) override { opened << url; }
  QList<QUrl> opened;
};

/// A settings store in memory: "Section/Key" -> text. Counts the changes it took; with `refuse`
/// set it takes none and says `refuse` as the reason.
class MemoryStore final : public SettingsStore {
public:
  QString read(const QString& section, const QString& key,
               const QString& defaultText) const override {
    return values.value(section + QLatin1Char('/') + key, defaultText);
  }
  bool writeAll(const QList<SettingsWrite>& writes) override {
    if (!refuse.isEmpty()) {
      return false;
    }
    for (const SettingsWrite& write : writes) {
      values.insert(write.section + QLatin1Char('/') + write.key, write.text);
    }
    ++changes;
    return true;
  }
  QString lastError() const override { return refuse; }
  QMap<QString, QString> values;
  int changes = 0;
  QString refuse;
};

/// An FTP control that records what it is asked and completes every action at once.
class RecordingFtp final : public FtpControl {
public:
  std::vector<FtpAction> actions;
  std::vector<FtpRequest> requests;

protected:
  FtpError perform(const FtpRequest& request) override {
    actions.push_back(request.action);
    requests.push_back(request);
    return FtpError::None;
  }
};

/// The parts of a Station over recorders: a store holding `stored`, a recording FTP control, no
/// dial-up, and recorders for the sound, the serial line, the shell and the message boxes. The
/// pointers still reach the recorders once the parts have gone into a Station.
struct RecordedParts {
  explicit RecordedParts(QMap<QString, QString> stored = {});

  StationParts parts;
  MemoryStore* store = nullptr;
  RecordingFtp* ftp = nullptr;
  RecordingSound* sound = nullptr;
  RecordingShell* shell = nullptr;
  RecordingMessageBox* messages = nullptr;
};

/// Recorders for every component of a station context but its two transports, and the context
/// over them once a fixture has its transports and settings.
struct StationRecorders {
  /// Builds the context over these recorders and the given transports, with `settings` loaded at
  /// their defaults from an empty store, from a fresh state.
  void buildContext(Settings& settings, FtpControl& ftp, DialUpControl& ras,
                    const QString& programDirectory);

  RecordingSound sound;
  RecordingSerial serial;
  RecordingShell shell;
  RecordingMessageBox messages;
  FakeView view;
  std::unique_ptr<StationContext> ctx;
};

/// A station context over recorders, with settings at their loaded defaults; its FTP transport
/// is the recorder unless a real one is given.
struct TestStation : StationRecorders {
  TestStation();
  explicit TestStation(FtpControl& transport);

  QTemporaryDir programDirectory;
  Settings settings;
  RecordingFtp ftp;
  NoDialUpControl dialup;
};

/// Points the library's driver list at the given virtual cameras ("" for none).
void UseDrivers(const char* drivers);

} // namespace vantelo::test
