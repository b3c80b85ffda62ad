#pragma once

#include "interfaces/message_box.h"
#include "webserver/web_server.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vantelo {

/// The hidden web server window over the HTTP core `WebServer`: it owns the controls and hands
/// their values to the core. Constructing it is "loading" the window: it derives the home
/// directory from the image path, takes the local host name and starts the server on the port;
/// destroying it is "unloading": the server stops and the listener ends with its connections.
/// The station keeps at most one (loading an already loaded window does nothing, so it only
/// constructs one when it has none). The window is never shown; its access log is the list
/// `lLog` and, for code, `accessLog()`.
class Webserv : public QWidget {
  Q_OBJECT

public:
  /// @param targetDirectoryOfImage the image path; its directory becomes the home directory
  ///        (empty: no home directory, the server does not start).
  /// @param webServerPort the WebServerPort setting as loaded: the TCP port to listen on, all
  ///        interfaces. Only 1..32767 is a port the setting can name; anything else (a stored
  ///        "-1", a value that did not convert and loaded as 0) is refused at start.
  /// @param messageBox where start-up failures are shown; must outlive the window.
  /// @param limits request timeout and connection limit (tests make them small).
  Webserv(const QString& targetDirectoryOfImage, int32_t webServerPort, MessageBox& messageBox,
          const ListenerLimits& limits = {}, QWidget* parent = nullptr);
  ~Webserv() override;

  Webserv(const Webserv&) = delete;
  Webserv& operator=(const Webserv&) = delete;

  /// What `bStart` does: validates the home directory and starts listening.
  void StartWebServer();
  /// What `bStop` does: stops listening; open connections finish their responses.
  void StopWebServer();

  bool isListening() const;
  quint16 listeningPort() const;
  const AccessLog& accessLog() const { return server_.accessLog(); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QLineEdit* tHostName_;
  QLineEdit* tHomeDir_;
  QPushButton* bStart_;
  QPushButton* bStop_;
  QListWidget* lLog_;
  int32_t port_;
  MessageBox& messageBox_;
  WebServer server_;
};

} // namespace vantelo
