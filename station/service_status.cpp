#include "station/service_status.h"

namespace vantelo {

namespace {

constexpr int kSecondsPerMinute = 60;

QString Interval(int seconds) {
  if (seconds >= kSecondsPerMinute && seconds % kSecondsPerMinute == 0) {
    return QStringLiteral("%1 min").arg(seconds / kSecondsPerMinute);
  }
  return QStringLiteral("%1 s").arg(seconds);
}

} // namespace

bool IsErrorStatus(const QString& text) {
  const QString trimmed = text.trimmed();
  for (const char* start : {"Error", "Unable", "Settings not saved", "No capture file"}) {
    if (trimmed.startsWith(QLatin1String(start))) {
      return true;
    }
  }
  return false;
}

bool IsWarningStatus(const QString& text) {
  return text.trimmed().startsWith(QLatin1String("Switch box:"));
}

std::optional<QString> ServiceStatus::update(const QString& statusLine, int intervalSeconds,
                                             QTime now) {
  const QString line = statusLine.trimmed();
  QString next;
  if (line.startsWith(QLatin1String("Writing captured image to disk"))) {
    next = QStringLiteral("Capturing every %1, last picture %2")
               .arg(Interval(intervalSeconds), now.toString(QStringLiteral("HH:mm:ss")));
  } else if (line == QLatin1String("Capture disabled")) {
    next = QStringLiteral("Paused");
  } else if (IsErrorStatus(line)) {
    next = line;
  } else {
    return std::nullopt;
  }
  if (next == current_) {
    return std::nullopt;
  }
  current_ = next;
  return next;
}

} // namespace vantelo
