/*
 * Derives the service's one-line status from two inputs, the status line and the lasting problems.
 * Both update paths end in the same comparison with current_, so a caller gets a value only when
 * the text really changed.
 */
#include "station/service_status.h"

#include "station/lasting_problems.h"

namespace vantelo {

namespace {

constexpr int kSecondsPerMinute = 60;

// Whole minutes read as minutes, anything else as seconds: 120 gives "2 min", 90 gives "90 s".
QString Interval(int seconds) {
  if (seconds >= kSecondsPerMinute && seconds % kSecondsPerMinute == 0) {
    return QStringLiteral("%1 min").arg(seconds / kSecondsPerMinute);
  }
  return QStringLiteral("%1 s").arg(seconds);
}

} // namespace

// Matches English beginnings, case included, so it must be given the English text and not a
// translated one.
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
                                             QTime now, const LastingProblems& problems) {
  const QString line = statusLine.trimmed();
  if (line.startsWith(QLatin1String("Writing captured image to disk"))) {
    activity_ = QStringLiteral("Capturing every %1, last picture %2")
                    .arg(Interval(intervalSeconds), now.toString(QStringLiteral("HH:mm:ss")));
  } else if (line == QLatin1String("Capture disabled")) {
    activity_ = QStringLiteral("Paused");
  } else if (IsErrorStatus(line)) {
    activity_ = line;
  }
  return update(problems);
}

std::optional<QString> ServiceStatus::update(const LastingProblems& problems) {
  // A problem hides activity_ without erasing it, and activity_ keeps being updated meanwhile;
  // once the problems end, the latest activity shows again.
  QString next = problems.empty() ? activity_ : problems.headline();
  // Problems over before the station said what it does: the status must not keep them.
  if (next.isEmpty() && !current_.isEmpty()) {
    next = QStringLiteral("Running");
  }
  if (next.isEmpty() || next == current_) {
    return std::nullopt;
  }
  current_ = std::move(next);
  return current_;
}

} // namespace vantelo
