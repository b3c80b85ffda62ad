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
class WebServerWindow : public QWidget {
  Q_OBJECT

public:
  /// @param web the station's web server; must outlive the window.
  explicit WebServerWindow(StationWebServer& web, QWidget* parent = nullptr);

  WebServerWindow(const WebServerWindow&) = delete;
  WebServerWindow& operator=(const WebServerWindow&) = delete;

  /// What `bStart` does: validates the home directory and starts listening.
  void startServer();
  /// What `bStop` does: stops listening; open connections finish their responses.
  void stopServer();

  bool isListening() const;
  quint16 listeningPort() const;
  const AccessLog& accessLog() const { return web_.server().accessLog(); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QLineEdit* hostNameBox_;
  QLineEdit* homeDirectoryBox_;
  QPushButton* startButton_;
  QPushButton* stopButton_;
  QListWidget* accessLogList_;
  StationWebServer& web_;

  void showButtons();
};

} // namespace vantelo
