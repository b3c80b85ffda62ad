// Runs the web server alone over one directory, for browsers and benchmarks:
//   vantelo_webserve DIR PORT [CERTIFICATE KEY]
// The start follows the station's own rules (WebServer::start), messages included; with a
// certificate and its key (PEM) it speaks HTTPS.
#include "webserver/tls_context.h"
#include "webserver/web_server.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream err(stderr);
  const QStringList args = QCoreApplication::arguments();
  bool portOk = false;
  const int32_t port = args.size() == 3 || args.size() == 5 ? args[2].toInt(&portOk) : 0;
  if (!portOk) {
    err << "usage: vantelo_webserve DIR PORT [CERTIFICATE KEY]\n";
    return 2;
  }
  vantelo::WebServer server;
  if (args.size() == 5) {
    const vantelo::TlsContext::Loaded tls = vantelo::TlsContext::load(args[3], args[4]);
    if (!tls.context) {
      err << tls.error << '\n';
      return 1;
    }
    server.setTls(tls.context);
  }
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
