#pragma once

#include "station/station_web_server.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vantelo {

/// The hidden web server window, a view over the station's web server: it shows the server's
/// name, home directory and access log, and its buttons start and stop the server. Edits of the
/// name and the home directory go to the server, which serves what they say at each request.
/// The main window makes one while the station's web server is loaded. The window is never
/// shown; its access log is the list `lLog` and, for code, `accessLog()`.
class Webserv : public QWidget {
  Q_OBJECT

public:
  /// @param web the station's web server; must outlive the window.
  explicit Webserv(StationWebServer& web, QWidget* parent = nullptr);

  Webserv(const Webserv&) = delete;
  Webserv& operator=(const Webserv&) = delete;

  /// What `bStart` does: validates the home directory and starts listening.
  void StartWebServer();
  /// What `bStop` does: stops listening; open connections finish their responses.
  void StopWebServer();

  bool isListening() const;
  quint16 listeningPort() const;
  const AccessLog& accessLog() const { return web_.server().accessLog(); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QLineEdit* tHostName_;
  QLineEdit* tHomeDir_;
  QPushButton* bStart_;
  QPushButton* bStop_;
  QListWidget* lLog_;
  StationWebServer& web_;

  void showButtons();
};

} // namespace vantelo
