#pragma once

#include "station/shown_text.h"
#include "station/web_certificate_renewal.h"
#include "station/web_security.h"
#include "webserver/live_feed.h"
#include "webserver/web_server.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantelo {

class MessageBox;
struct Settings;

/// The station's last motion picture: when it was written and where; an invalid time while
/// there has been none.
struct MotionMark {
  QDateTime time;
  QString path;
};

/// What the viewer page shows of a station with `settings`: this machine's name, the picture,
/// the archive and its newest films as links below the home directory (when they lie there),
/// the picture's time and, while motion is watched for, the last motion picture.
LivePageFacts livePageFactsOf(const Settings& settings, const QString& hostName,
                              const MotionMark& lastMotion = {});

/// The files the station writes over and over: the picture, and with a switch box each camera's.
QStringList rewrittenPicturesOf(const Settings& settings);

/// What a start says when another program listens on the port.
[[nodiscard]] QString PortInUseMessage(int32_t port);

/// The station's web server: the HTTP core `WebServer` loaded with the image path's directory as
/// its home directory, this machine's name as the host name, and the WebServerPort setting, and
/// started at once, with TLS and accounts as [Web] says. A start it refuses is told through the
/// message box. The certificate's fingerprint is logged at each start, and every failed login
/// is a warning line naming the client's address. While it listens with TLS it looks at its
/// certificate and key files now and then: a renewed pair serves the connections accepted from
/// then on, one that does not load leaves the previous one served and is logged once. Destroying
/// it stops the server and ends its connections. The web server window is a view over it.
class StationWebServer {
public:
  /// @param imagePath the image path; its directory becomes the home directory (empty: no home
  ///        directory, the server does not start).
  /// @param port the WebServerPort setting as loaded: the TCP port to listen on, all interfaces.
  ///        Only 1..32767 is a port the setting can name; anything else (a stored "-1", a value
  ///        that did not convert and loaded as 0) is refused at start.
  /// @param messages where start failures are shown; must outlive the server.
  /// @param security TLS and accounts; none by default.
  /// @param limits request timeout and connection limit (tests make them small).
  StationWebServer(const QString& imagePath, int32_t port, MessageBox& messages,
                   WebSecurity security = {}, const ListenerLimits& limits = {});
  ~StationWebServer();

  StationWebServer(const StationWebServer&) = delete;
  StationWebServer& operator=(const StationWebServer&) = delete;

  /// Validates the home directory and starts listening; a refusal is shown. True when it
  /// listens.
  [[nodiscard]] bool start();
  /// Stops listening; open connections finish their responses.
  void stop();
  /// The [Web] settings as Apply leaves them: changed ones start a listening server again with
  /// them (a refusal is shown as at a start); unchanged, renewed files are looked for at once.
  void takeSecurity(WebSecurity security);
  /// Takes a renewed certificate and key for the connections accepted from now on; a pair
  /// that does not load keeps the one served, and says so in the log once.
  void checkCertificate();
  /// What the last start refused: English for the journal, translated in the box and the window;
  /// empty when it listens.
  const ShownText& startFailure() const { return startFailure_; }
  /// The SHA-256 fingerprint of the certificate served; empty without TLS.
  const QString& fingerprint() const { return fingerprint_; }

  /// Serves the live view from now on: its stream at `streamName`, `maxViewers` at once.
  LiveFeed& serveLive(const QString& streamName, int maxViewers);
  /// The live view while it is served, null otherwise.
  LiveFeed* liveFeed() const { return live_.get(); }

  WebServer& server() { return server_; }
  const WebServer& server() const { return server_; }

private:
  /// Why a start failed; empty when the server listens.
  [[nodiscard]] ShownText startListening();

  int32_t port_;
  MessageBox& messages_;
  WebSecurity security_;
  ShownText startFailure_;
  QString fingerprint_;
  QString certificateFile_;
  /// The files served while listening with TLS, and the timer that looks at them.
  std::optional<CertificateRenewal> renewal_;
  QTimer renewalTimer_;
  /// Before the server, whose streams hold its seats until they end.
  std::unique_ptr<LiveFeed> live_;
  WebServer server_;
};

} // namespace vantelo
