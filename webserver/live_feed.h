#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vantelo {

/// The newest picture of the live view. Its bytes are one implicitly shared buffer: every viewer
/// that sends it holds a reference, none a copy, and the last one to let go frees it.
struct LiveFrame {
  QByteArray jpeg;
  /// 0 before the first picture; each published picture counts one up.
  quint64 serial = 0;
};

/// What the viewer page shows beside the stream, asked for when the page is requested.
struct LivePageFacts {
  QString stationName;
  /// The picture's link below the home directory ("/tarnix.jpg"); empty when it lies outside.
  QByteArray pictureHref;
  /// The archive's link below the home directory; empty without an archive the server shows.
  QByteArray archiveHref;
  /// When the picture was last written; invalid when there is none yet.
  QDateTime lastPicture;
  /// The archive's time-lapse films shown, newest first: each day's link below the home
  /// directory and the day as the page names it.
  struct Film {
    QByteArray href;
    QString day;
  };
  QList<Film> films;
  /// Whether motion is watched for; only then is the last motion marked.
  bool watchesMotion = false;
  /// When the last motion picture was written; invalid when there has been none since the start.
  QDateTime lastMotion;
  /// That picture's link below the home directory; empty when it lies outside.
  QByteArray lastMotionHref;
};

/// The live view between the station, which publishes pictures while anyone watches, and the
/// web server, whose stream responses take seats and send the newest picture. Lives on the
/// thread of both.
class LiveFeed : public QObject {
  Q_OBJECT

public:
  /// @param streamName the stream's name below the home directory ("live.mjpg"); empty takes
  ///        that default. @param maxViewers streams served at once, at least 1.
  LiveFeed(const QString& streamName, int maxViewers, QObject* parent = nullptr);

  /// A viewer's place; giving it back (destroying it) lets the next viewer in.
  class Seat {
  public:
    explicit Seat(LiveFeed& feed);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

  private:
    LiveFeed& feed_;
  };

  /// A seat, or nothing while `maxViewers` streams are being served.
  [[nodiscard]] std::unique_ptr<Seat> takeSeat();
  int viewers() const { return viewers_; }
  int maxViewers() const { return maxViewers_; }

  /// The request paths of the stream and of its page, as decoded paths ("/live.mjpg").
  const QByteArray& streamPath() const { return streamPath_; }
  static QByteArray pagePath() { return QByteArrayLiteral("/live.html"); }

  /// Makes `jpeg` the newest picture and tells the streams.
  void publish(QByteArray jpeg);
  const LiveFrame& newest() const { return newest_; }

  void setPageFacts(std::function<LivePageFacts()> facts) { pageFacts_ = std::move(facts); }
  LivePageFacts pageFacts() const { return pageFacts_ ? pageFacts_() : LivePageFacts{}; }

signals:
  /// The number of viewers changed; the station produces pictures while it is above 0.
  void viewersChanged(int viewers);
  void framePublished();

private:
  QByteArray streamPath_;
  int maxViewers_;
  int viewers_ = 0;
  LiveFrame newest_;
  std::function<LivePageFacts()> pageFacts_;
};

} // namespace vantelo
