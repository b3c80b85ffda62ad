// Runs the web server alone over one directory, for browsers and benchmarks:
//   vantelo_webserve DIR PORT
// The start follows the station's own rules (WebServer::start), messages included.
#include "webserver/web_server.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream err(stderr);
  const QStringList args = QCoreApplication::arguments();
  bool portOk = false;
  const int32_t port = args.size() == 3 ? args[2].toInt(&portOk) : 0;
  if (!portOk) {
    err << "usage: vantelo_webserve DIR PORT\n";
    return 2;
  }
  vantelo::WebServer server;
  server.setHomeDirectory(args[1]);
  server.setHostName(server.localHostName());
  if (const QString failure = server.start(port); !failure.isEmpty()) {
    err << failure << '\n';
    return 1;
  }
  err << "serving " << server.homeDirectory() << " on port " << server.listeningPort() << '\n';
  err.flush();
  return QCoreApplication::exec();
}
