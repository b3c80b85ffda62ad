// Upload times on a kept connection, side by side in one run, against servers started on
// 127.0.0.1: plain libcurl reusing one connection (the reference), the station's FTP control
// uploading in place, and the control publishing atomically (temporary name and rename). Rows
// for FTP (pyftpdlib), FTPS (vsftpd) and SFTP (OpenSSH's sshd); the last two need root, as the
// servers log on a local user the run creates, and are left out otherwise. Prints the median
// of COUNT uploads per cell and the cost of one round trip (a refused delete) to read the extra
// cost of the rename against. Driven by bench/ftp_bench.sh.
#include "ftp_test_server.h"
#include "server_session.h"
#include "sshd_test_server.h"
#include "transport/ftp_url.h"
#include "vsftpd_test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using vantelo::CurlFtpControl;
using vantelo::FtpError;
using vantelo::FtpProtocol;
using vantelo::FtpServer;
using vantelo::FtpUpload;

double medianMicros(int count, const std::function<bool()>& once) {
  std::vector<double> micros;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!once()) {
      return -1;
    }
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(micros.begin(), micros.end());
  return micros[micros.size() / 2];
}

size_t readFile(char* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

/// Plain libcurl as an application would write it: one easy handle, its connection reused, the
/// options the control sets for the same protocol.
double libcurlMicros(const FtpServer& like, const QString& localFile, int count) {
  CURL* curl = curl_easy_init();
  const std::string url =
      vantelo::ftpFileUrl(like.protocol, like.remoteHost, QStringLiteral("reference.jpg")).value();
  const std::string user = like.user.toStdString();
  const std::string password = like.password.toStdString();
  const std::string ca = like.caFile.toStdString();
  const std::string knownHosts = like.knownHosts.toStdString();
  const double result = medianMicros(count, [&] {
    FILE* file = std::fopen(QFile::encodeName(localFile).constData(), "rb");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    if (like.protocol == FtpProtocol::Ftps || like.protocol == FtpProtocol::FtpsImplicit) {
      curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
      curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    }
    if (like.protocol == FtpProtocol::Sftp) {
      curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, knownHosts.c_str());
    }
    const bool ok = curl_easy_perform(curl) == CURLE_OK;
    std::fclose(file);
    return ok;
  });
  curl_easy_cleanup(curl);
  return result;
}

template <typename Server, typename... Arguments>
void row(const char* name, const QString& localFile, int kilobytes, int count,
         Arguments... arguments) {
  vantelo::test::ServerSession<Server> session(arguments...);
  if (!session.started) {
    std::printf("%-6s %5d KB   (server not started)\n", name, kilobytes);
    return;
  }
  CurlFtpControl& ftp = session.ftp;
  FtpUpload files = session.files;
  files.localFile = localFile;
  if (ftp.logon(session.account) != FtpError::None) {
    std::printf("%-6s logon failed: %s\n", name, qPrintable(ftp.lastErrorDescription()));
    return;
  }
  const double reference = libcurlMicros(session.account, localFile, count);
  files.atomic = false;
  const double plain = medianMicros(count, [&] { return ftp.upload(files) == FtpError::None; });
  files.atomic = true;
  const double atomic = medianMicros(count, [&] { return ftp.upload(files) == FtpError::None; });
  // The removal of a file that is not there is refused: one command's round trip.
  const double roundTrip = medianMicros(count, [&] {
    static_cast<void>(ftp.remove(QStringLiteral("missing.jpg")));
    return true;
  });
  std::printf("%-6s %5d KB %12.0f %12.0f %12.0f %10.0f %10.2f %12.2f\n", name, kilobytes, reference,
              plain, atomic, roundTrip, plain / reference, (atomic - plain) / roundTrip);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  QTemporaryDir local;
  std::printf("%-6s %8s %12s %12s %12s %10s %10s %12s\n", "proto", "size", "libcurl_us",
              "control_us", "atomic_us", "rtt_us", "ctl/curl", "extra_rtts");
  for (const int kilobytes : {10, 100}) {
    const QString file = local.filePath(QStringLiteral("image_%1.jpg").arg(kilobytes));
    QFile image(file);
    if (!image.open(QIODevice::WriteOnly) ||
        image.write(QByteArray(qsizetype{kilobytes} * 1024, 'x')) != qsizetype{kilobytes} * 1024) {
      return 1;
    }
    image.close();
    row<vantelo::test::FtpTestServer>("FTP", file, kilobytes, count);
    if (vantelo::test::VsftpdTestServer::available()) {
      row<vantelo::test::VsftpdTestServer>("FTPS", file, kilobytes, count,
                                           vantelo::test::VsftpdTestServer::Tls::Explicit);
    }
    if (vantelo::test::SshdTestServer::available()) {
      row<vantelo::test::SshdTestServer>("SFTP", file, kilobytes, count);
    }
  }
  return 0;
}
