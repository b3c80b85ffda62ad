#include "transport_station.h"

#include "interfaces/ftp_control.h"
#include "station/capture_cycle.h"
#include "station/dialup_link.h"
#include "station/ftp_transport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>

namespace vantelo::test {

TransportStation::TransportStation(FtpControl& ftp, DialUpControl& ras) {
  buildContext(settings, ftp, ras, directory.path());
  settings.CaptureRate = 3;
  settings.Scale = 1;
  settings.SoundSetting = -1;
  settings.ImageFilePath = directory.filePath(QStringLiteral("tarnix.jpg"));
  settings.FTPRemoteFile = QStringLiteral("webcam.jpg");
  ctx->state.dialUpLink.setSupported(true);
  ctx->state.VideoReady = true;
  ToggleCapture(*ctx);
}

bool TransportStation::tick() {
  const bool captured = tickAlone();
  const QDeadlineTimer deadline(std::chrono::seconds(60));
  while (ctx->ftp.busy() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return captured;
}

bool TransportStation::tickAlone() {
  static const TransportSteps steps{LinkCheck, DialUpStep, FtpLogonStep, FtpTransferStep};
  const qsizetype plays = sound.log.count(QStringLiteral("Play"));
  TmrMainTick(*ctx, steps);
  if (sound.log.count(QStringLiteral("Play")) == plays) {
    return false;
  }
  // Written beside and renamed over the picture, as the encoder does, so an upload that runs
  // meanwhile reads one whole picture.
  QSaveFile file(settings.ImageFilePath);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(image(++imagesWritten));
    if (file.commit()) {
      ctx->state.ftpUpload.pictureWritten();
    }
  }
  return true;
}

QByteArray TransportStation::image(int number) {
  QByteArray bytes(kImageBytes, '\0');
  for (int i = 0; i < kImageBytes; ++i) {
    bytes[i] = static_cast<char>((i * 7 + number * 13) & 0xff);
  }
  // Framed like a JPEG, so a reader can tell a whole picture from a part of one.
  bytes[0] = '\xff';
  bytes[1] = '\xd8';
  bytes[kImageBytes - 2] = '\xff';
  bytes[kImageBytes - 1] = '\xd9';
  return bytes;
}

} // namespace vantelo::test
