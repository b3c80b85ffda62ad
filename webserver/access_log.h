#pragma once

#include <QObject>
#include <QString>

#include <deque>

namespace vantelo {

/// The web server's access log: one line per accepted connection, kept in memory only. It holds
/// the newest `capacity` lines and drops older ones, so months of serving stay bounded.
class AccessLog : public QObject {
  Q_OBJECT

public:
  static constexpr qsizetype kDefaultCapacity = 10000;

  explicit AccessLog(qsizetype capacity = kDefaultCapacity, QObject* parent = nullptr);

  /// Adds an empty line at the bottom.
  void addLine();
  /// Replaces the newest line by that line, a space, and the text.
  void AppendLog(const QString& text);

  const std::deque<QString>& lines() const { return lines_; }

signals:
  void lineAdded();
  void newestChanged(const QString& line);
  void oldestDropped();

private:
  qsizetype capacity_;
  std::deque<QString> lines_;
};

} // namespace vantelo
