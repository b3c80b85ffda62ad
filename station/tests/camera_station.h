#pragma once

// A station on one of the library's virtual cameras, and the JPEG it writes decoded.

#include "korrin32.h"
#include "station/startup.h"
#include "station_fakes.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <vector>

namespace vantelo::test {

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
};

inline Decoded DecodeJpeg(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  QByteArray jpeg = file.readAll();
  tjhandle handle = tjInitDecompress();
  Decoded out;
  int subsampling = 0;
  int colourspace = 0;
  auto* data = reinterpret_cast<unsigned char*>(jpeg.data());
  const auto size = static_cast<unsigned long>(jpeg.size());
  if (tjDecompressHeader3(handle, data, size, &out.width, &out.height, &subsampling,
                          &colourspace) == 0) {
    out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    tjDecompress2(handle, data, size, out.rgb.data(), out.width, 0, out.height, TJPF_RGB, 0);
  }
  tjDestroy(handle);
  return out;
}

/// A station started on one virtual camera, writing into a temporary directory; its quality is
/// 90 unless a stored quality text is given, which then goes through the settings load, as do
/// the `stored` texts ("Camera/Size" and the like).
struct CameraStation : TestStation {
  explicit CameraStation(const char* driver, const QString& storedQuality = {},
                         const QMap<QString, QString>& stored = {}) {
    start(driver, storedQuality, stored);
  }
  /// The same station uploading through a real FTP transport.
  CameraStation(const char* driver, FtpControl& transport) : TestStation(transport) {
    start(driver, {}, {});
  }
  ~CameraStation() { MIPTVDriverDisconnect(ctx->state.CaptureWindowHandle); }
  CameraStation(const CameraStation&) = delete;
  CameraStation& operator=(const CameraStation&) = delete;

  QString imagePath() const { return settings.ImageFilePath; }

  MemoryStore store;
  QTemporaryDir dir;
  bool started = false;

private:
  void start(const char* driver, const QString& storedQuality,
             const QMap<QString, QString>& stored) {
    UseDrivers(driver);
    for (auto text = stored.begin(); text != stored.end(); ++text) {
      store.values.insert(text.key(), text.value());
    }
    if (!storedQuality.isNull()) {
      settings = Settings{}; // as the program starts: a value that does not convert stays 0
      store.values.insert(QStringLiteral("Settings/CaptureQuality"), storedQuality);
    }
    started = StartStation(*ctx, store);
    settings.ImageFilePath = dir.filePath(QStringLiteral("tarnix.jpg"));
    settings.Directory = dir.path();
    if (storedQuality.isNull()) {
      settings.CaptureQuality = 90;
    }
  }
};

} // namespace vantelo::test
