#pragma once

// A station on a scene camera with motion on, as the Station runs it: its capture cycle turned
// on and its watch updated after each dispatch of the library's due work.

#include "camera_station.h"
#include "korrin32.h"
#include "station/capture_cycle.h"
#include "station/motion_watch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace vantelo::test {

struct WatchedStation : CameraStation {
  explicit WatchedStation(const char* driver) : CameraStation(driver) { watch(); }
  WatchedStation(const char* driver, FtpControl& transport) : CameraStation(driver, transport) {
    watch();
  }

  MotionWatch motion{*ctx};
  QTimer pump;
  QElapsedTimer clock;
  QStringList pictures; ///< the motion pictures written, as the watch told them
  double secondsToFirst = -1;

private:
  void watch() {
    settings.MotionEnabled = true;
    settings.ArchiveDirectory = dir.filePath(QStringLiteral("archive"));
    ToggleCapture(*ctx);
    QObject::connect(&pump, &QTimer::timeout, [this] {
      MIPTPlatformDispatch();
      motion.update();
    });
    QObject::connect(
        &motion, &MotionWatch::motionPictureWritten, [this](const QString& path, double) {
          pictures << path;
          secondsToFirst =
              secondsToFirst < 0 ? static_cast<double>(clock.elapsed()) / 1000.0 : secondsToFirst;
        });
    clock.start();
    pump.start(5);
  }
};

} // namespace vantelo::test
