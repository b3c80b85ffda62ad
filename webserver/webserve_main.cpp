// Runs the web server alone over one directory, for browsers and benchmarks:
//   vantelo_webserve DIR PORT
#include "webserver/access_log.h"
#include "webserver/local_files.h"
#include "webserver/request_handler.h"
#include "webserver/request_rules.h"
#include "webserver/tcp_listener.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream err(stderr);
  const QStringList args = QCoreApplication::arguments();
  bool portOk = false;
  const quint16 port = args.size() == 3 ? args[2].toUShort(&portOk) : 0;
  if (!portOk) {
    err << "usage: vantelo_webserve DIR PORT\n";
    return 2;
  }
  const QString home = vantelo::withoutTrailingSeparators(args[1]);
  if (!vantelo::readAttributes(QFile::encodeName(home)).isDirectory) {
    err << "Please specify a valid home directory.\n";
    return 1;
  }
  vantelo::AccessLog log;
  vantelo::TcpListener listener;
  vantelo::RequestHandler handler(
      listener, log, [&] { return home; }, [&] { return listener.LocalHost(); });
  listener.setLocalPort(port);
  if (const QString failure = listener.setListening(true); !failure.isEmpty()) {
    err << failure << '\n';
    return 1;
  }
  err << "serving " << home << " on port " << listener.LocalPort() << '\n';
  err.flush();
  return QCoreApplication::exec();
}
