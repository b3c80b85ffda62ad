// Uploads one file N times through the station's FTP control on its kept connection and prints
// the median upload time in microseconds. Driven by bench/ftp_bench.sh.
#include "station/platform/ftp_curl_control.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 6) {
    std::fprintf(stderr, "usage: ftp_upload_bench HOST:PORT USER PASSWORD-ENV-VAR FILE COUNT\n");
    return 2;
  }
  vantelo::CurlFtpControl ftp;
  ftp.RemoteHost = args[1];
  ftp.User = args[2];
  // Read from the environment so the password is not on the command line.
  ftp.Password = qEnvironmentVariable(args[3].toLocal8Bit().constData());
  ftp.LocalFile = args[4];
  ftp.RemoteFile = QStringLiteral("bench.jpg");
  const int count = args[5].toInt();
  if (ftp.setAction(vantelo::FtpAction::Logon) != vantelo::FtpError::None) {
    std::fprintf(stderr, "logon failed: %s\n", qPrintable(ftp.lastErrorDescription()));
    return 1;
  }
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (ftp.setAction(vantelo::FtpAction::Upload) != vantelo::FtpError::None) {
      std::fprintf(stderr, "upload failed: %s\n", qPrintable(ftp.lastErrorDescription()));
      return 1;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("%.0f\n", micros[micros.size() / 2]);
  return 0;
}
