/*
 * Runs the station's web server and gathers what its viewer page shows. A start ends the previous
 * certificate watch, prepares TLS and accounts afresh, hands them to the HTTP core and only then
 * listens; the watch is set up again once a TLS server listens. The result travels as a text that
 * is empty on success, and start() puts any other text in a message box. The timer and unchanged
 * settings both lead to checkCertificate, which swaps the certificate without a restart. The free
 * functions near the end read settings and disk without needing the server object.
 */
#include "station/station_web_server.h"

#include "interfaces/message_box.h"
#include "picture/timelapse_film_name.h"
#include "settings/settings.h"
#include "station/grab_and_save.h"
#include "station/options_form.h"
#include "webserver/request_rules.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QTcpServer>

#include <optional>

namespace vantelo {

namespace {

/// Whether another program holds the port, as a listen of our own on it finds. Only for the
/// ports the setting can name: the server refuses the others before it binds.
bool PortHeldElsewhere(int32_t port) {
  // The range test has to come before the cast to quint16, which would wrap: 65616 would probe
  // port 80.
  if (port < kWebServerPortRange.minimum || port > kWebServerPortRange.maximum) {
    return false;
  }
  QTcpServer probe;
  // Only an address in use counts. A listen refused for another reason, such as missing rights,
  // answers false, and the caller then keeps the server's own failure text. A probe that succeeds
  // gives the port back when it goes out of scope.
  return !probe.listen(QHostAddress::Any, static_cast<quint16>(port)) &&
         probe.serverError() == QAbstractSocket::AddressInUseError;
}

// Only marked for translation here; the lookup comes later through ShownText. %1 takes the port,
// both in PortInUseMessage and in startListening, so the two say the same.
constexpr const char* kPortInUse = QT_TRANSLATE_NOOP(
    "vantelo::ShownText",
    "The web server cannot start: port %1 is in use by another program. Stop that program, or "
    "choose another Web Server Port in the options (File Specification).");

} // namespace

QString PortInUseMessage(int32_t port) {
  return ShownText::of(kPortInUse).arg(port).translated();
}

// The logging, home directory and timer interval are set up before the start at the end, because
// that start can already set the timer running.
StationWebServer::StationWebServer(const QString& imagePath, int32_t port, MessageBox& messages,
                                   WebSecurity security, const ListenerLimits& limits)
    : port_(port), messages_(messages), security_(std::move(security)), server_(limits) {
  server_.setHostName(server_.localHostName());
  // One line per failure with the address where fail2ban and the like look for it.
  QObject::connect(&server_.login(), &WebLogin::loginFailed,
                   [](const QString& address, bool lockedOut) {
                     // Without noquote the stream would put the text in quotation marks, and a log
                     // filter would have to allow for them.
                     qWarning().noquote()
                         << QStringLiteral("Web server: failed login from %1%2")
                                .arg(address, lockedOut ? QStringLiteral(", locked out for 60 s")
                                                        : QString());
                   });
  server_.setHomeDirectory(homeDirectoryFromImagePath(imagePath));
  renewalTimer_.setInterval(security_.renewalCheck);
  // The captured this needs no context object: the timer is a member and goes with the server.
  QObject::connect(&renewalTimer_, &QTimer::timeout, [this] { checkCertificate(); });
  // A refusal has been shown; the server stays loaded and its window can start it again.
  static_cast<void>(start());
}

StationWebServer::~StationWebServer() {
  stop();
}

bool StationWebServer::start() {
  // Replaced at each start, so the text of an earlier refusal is gone once a start succeeds.
  startFailure_ = startListening();
  if (!startFailure_.isEmpty()) {
    messages_.show(startFailure_.translated(), MessageButtons::Ok, MessageIcon::Warning);
    return false;
  }
  if (!fingerprint_.isEmpty()) {
    qInfo().noquote() << QStringLiteral("Web server: HTTPS with the certificate %1 (SHA-256 "
                                        "fingerprint %2)")
                             .arg(certificateFile_, fingerprint_);
  }
  return true;
}

ShownText StationWebServer::startListening() {
  // The watch on the previous start's files ends first, so a start that fails leaves no timer
  // running and nothing for checkCertificate to do.
  renewalTimer_.stop();
  renewal_.reset();
  // The names a self-signed certificate is made for: the bare host name and, when the machine
  // knows its domain, the full one. Host "cam" in domain "example.org" gives "cam" and
  // "cam.example.org".
  QStringList hostNames{server_.localHostName()};
  if (const QString domain = QHostInfo::localDomainName(); !domain.isEmpty()) {
    hostNames << hostNames.first() + QLatin1Char('.') + domain;
  }
  // Read at each start, so that a certificate renewed on disk is taken by the window's Start.
  PreparedWebSecurity prepared = prepareWebSecurity(security_, hostNames);
  fingerprint_.clear();
  if (!prepared.failure.isEmpty()) {
    return ShownText::verbatim(prepared.failure);
  }
  if (prepared.certificateMade) {
    qInfo().noquote() << QStringLiteral("Web server: made a self-signed certificate for %1")
                             .arg(hostNames.join(QStringLiteral(", ")));
  }
  fingerprint_ = prepared.fingerprint;
  certificateFile_ = prepared.certificateFile;
  // Noted now, because prepared.tls cannot be relied on after the move below.
  const bool tls = prepared.tls != nullptr;
  server_.setTls(std::move(prepared.tls));
  server_.setAccounts(std::move(prepared.accounts));
  const QString failure = server_.start(port_);
  if (failure.isEmpty()) {
    if (tls) {
      // A filled renewal_ is what tells checkCertificate that there are files to look at; without
      // TLS it stays empty and the timer stays stopped.
      renewal_.emplace(prepared.certificateFile, prepared.keyFile);
      renewalTimer_.start();
    }
    return {};
  }
  // Qt's "The bound address is already in use" names neither the server nor the port.
  if (PortHeldElsewhere(port_)) {
    return ShownText::of(kPortInUse).arg(port_);
  }
  return ShownText::verbatim(failure);
}

void StationWebServer::stop() {
  // From here on checkCertificate returns at once; a certificate renewed while the server is
  // stopped is picked up by the next start.
  renewalTimer_.stop();
  renewal_.reset();
  server_.stop();
}

void StationWebServer::takeSecurity(WebSecurity security) {
  if (security == security_) {
    checkCertificate();
    return;
  }
  security_ = std::move(security);
  renewalTimer_.setInterval(security_.renewalCheck);
  // A stopped server only remembers the new settings, and its next start uses them. A listening
  // one has to restart, since TLS settings and accounts are prepared in startListening.
  if (server_.isListening()) {
    stop();
    // A refusal has been shown, as at any start.
    static_cast<void>(start());
  }
}

void StationWebServer::checkCertificate() {
  if (!renewal_) {
    return;
  }
  const CertificateRenewal::Outcome outcome = renewal_->check();
  // Each failure the check returns is logged, so holding back repeats is left to the check. An
  // outcome with neither a failure nor a renewed pair changes nothing.
  if (!outcome.failure.isEmpty()) {
    qWarning().noquote() << QStringLiteral("Web server: the renewed certificate is not taken, "
                                           "the one served until now is kept: %1")
                                .arg(outcome.failure);
  }
  if (!outcome.renewed) {
    return;
  }
  // certificateFile_ stays as it is: the renewed pair is read from the same path, so only the
  // fingerprint differs.
  fingerprint_ = outcome.renewed->fingerprint();
  server_.setTls(outcome.renewed);
  qInfo().noquote() << QStringLiteral("Web server: HTTPS with the renewed certificate %1 (SHA-256 "
                                      "fingerprint %2)")
                           .arg(certificateFile_, fingerprint_);
}

LiveFeed& StationWebServer::serveLive(const QString& streamName, int maxViewers) {
  // live_ owns the feed and the core gets a plain pointer, so the returned reference is good only
  // while live_ keeps this feed.
  live_ = std::make_unique<LiveFeed>(streamName, maxViewers);
  server_.setLiveFeed(live_.get());
  return *live_;
}

namespace {

/// `path` as a link below `home`; empty when it lies elsewhere.
QByteArray linkBelow(const QString& home, const QString& path) {
  if (home.isEmpty() || path.isEmpty()) {
    return {};
  }
  // With home /srv/cam, /srv/cam/archive/a.jpg gives "/archive/a.jpg", while /srv/other gives
  // "../other" and is refused. The test for an absolute result covers a path on another Windows
  // drive, which cannot be expressed relative to home.
  const QString relative = QDir(home).relativeFilePath(QDir::cleanPath(path));
  if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative)) {
    return {};
  }
  return '/' + QFile::encodeName(relative == QLatin1String(".") ? QString() : relative);
}

/// The films the viewer page links: a week's, the rest being a step away in the archive.
constexpr qsizetype kFilmsShown = 7;

/// The archive's newest films, newest first, linked below `archiveHref`.
QList<LivePageFacts::Film> newestFilms(const QString& archive, const QByteArray& archiveHref) {
  QList<LivePageFacts::Film> films;
  // No file time is read: the order comes from the reversed sort by name and the day from the name
  // itself, so copying or touching a film does not move it.
  const QStringList names =
      QDir(archive).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name | QDir::Reversed);
  for (const QString& name : names) {
    // A film whose name yields no day is left out and does not count towards the limit.
    if (const std::optional<QDate> day = TimelapseFilmDayOf(name)) {
      films.append({archiveHref + QFile::encodeName(name), day->toString(Qt::ISODate)});
      if (films.size() == kFilmsShown) {
        break;
      }
    }
  }
  return films;
}

} // namespace

QStringList rewrittenPicturesOf(const Settings& settings) {
  QStringList pictures{PicturePath(settings)};
  if (settings.AVESWT) {
    // One path for each entry of Camera, numbered from 1 and whether or not that camera is active:
    // VTIMG1.JPG, VTIMG2.JPG and so on.
    for (std::size_t camera = 1; camera <= settings.Camera.size(); ++camera) {
      pictures.append(settings.Directory + QStringLiteral("/VTIMG%1.JPG").arg(camera));
    }
  }
  return pictures;
}

LivePageFacts livePageFactsOf(const Settings& settings, const QString& hostName,
                              const MotionMark& lastMotion) {
  const QString home = homeDirectoryFromImagePath(settings.ImageFilePath);
  LivePageFacts facts;
  facts.stationName = hostName;
  facts.pictureHref = linkBelow(home, settings.ImageFilePath);
  if (!settings.ArchiveDirectory.isEmpty()) {
    facts.archiveHref = linkBelow(home, settings.ArchiveDirectory);
    // Film names are appended directly to this link, so "/archive" must become "/archive/". An
    // archive that is the home directory itself is already "/" and gets no second slash.
    if (!facts.archiveHref.isEmpty() && !facts.archiveHref.endsWith('/')) {
      facts.archiveHref += '/';
    }
  }
  // Without a link the films could not be reached, so an archive outside the home directory is not
  // even listed.
  if (!facts.archiveHref.isEmpty()) {
    facts.films = newestFilms(settings.ArchiveDirectory, facts.archiveHref);
  }
  facts.watchesMotion = settings.MotionEnabled;
  facts.lastMotion = lastMotion.time;
  // Before the first motion picture the path is empty, and so is the link.
  facts.lastMotionHref = linkBelow(home, lastMotion.path);
  const QFileInfo picture(settings.ImageFilePath);
  if (picture.isFile()) {
    facts.lastPicture = picture.lastModified();
  }
  return facts;
}

} // namespace vantelo
