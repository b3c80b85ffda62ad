#include "station/station_web_server.h"

#include "interfaces/message_box.h"
#include "webserver/request_rules.h"

namespace vantelo {

StationWebServer::StationWebServer(const QString& imagePath, int32_t port, MessageBox& messages,
                                   const ListenerLimits& limits)
    : port_(port), messages_(messages), server_(limits) {
  server_.setHostName(server_.localHostName());
  server_.setHomeDirectory(homeDirectoryFromImagePath(imagePath));
  // A refusal has been shown; the server stays loaded and its window can start it again.
  static_cast<void>(start());
}

StationWebServer::~StationWebServer() {
  stop();
}

bool StationWebServer::start() {
  const QString failure = server_.start(port_);
  if (!failure.isEmpty()) {
    messages_.show(failure);
    return false;
  }
  return true;
}

void StationWebServer::stop() {
  server_.stop();
}

} // namespace vantelo
