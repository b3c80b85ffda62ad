#include "station/station_log.h"

#include "settings/passwords.h"
#include "station/service_status.h"

#include <QRegularExpression>

#include <unistd.h>

namespace vantelo {

namespace {

StationLog* g_qtSink = nullptr;

/// Distinct status lines of one window are few (a cycle has about ten); past this many the old
/// ones are dropped.
constexpr qsizetype kShapesBeforePruning = 64;

void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  static constexpr struct {
    QtMsgType type;
    LogLevel level;
  } kLevels[] = {{QtDebugMsg, LogLevel::Debug},
                 {QtInfoMsg, LogLevel::Info},
                 {QtWarningMsg, LogLevel::Warning},
                 {QtCriticalMsg, LogLevel::Error},
                 {QtFatalMsg, LogLevel::Error}};
  LogLevel level = LogLevel::Warning;
  for (const auto& entry : kLevels) {
    if (entry.type == type) {
      level = entry.level;
    }
  }
  if (g_qtSink != nullptr) {
    g_qtSink->write(level, text);
  }
}

} // namespace

StationLog::Style StationLog::styleFor(int fd) {
  return ::isatty(fd) != 0 ? Style::Plain : Style::Journal;
}

void StationLog::write(LogLevel level, const QString& text) {
  QString line = text;
  if (settings_ != nullptr) {
    for (const QString& password : PasswordsOf(*settings_)) {
      if (!password.isEmpty()) {
        line.replace(password, QLatin1String(kPasswordMask));
      }
    }
  }
  // One line each: a line break inside a text would start a line the journal reads as a new
  // message with no level.
  line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  QByteArray bytes;
  if (style_ == Style::Journal) {
    bytes = "<" + QByteArray::number(static_cast<int>(level)) + ">";
  }
  bytes += line.toUtf8() + '\n';
  // One write per line, so lines of several writers never interleave within a line.
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, static_cast<size_t>(left));
    if (written <= 0) {
      return;
    }
    data += written;
    left -= written;
  }
}

void StationLog::status(const QString& text, TimePoint now) {
  static const QRegularExpression kNumbers(QStringLiteral("[0-9]+"));
  const QString line = text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text;
  const QString shape = QString(line).replace(kNumbers, QStringLiteral("#"));
  if (shape == lastStatusShape_) {
    return;
  }
  LogLevel level = LogLevel::Info;
  if (IsErrorStatus(line)) {
    level = LogLevel::Error;
  } else if (IsWarningStatus(line)) {
    level = LogLevel::Warning;
  }
  // The line before is compared first: the countdown alone would otherwise be looked up every
  // second.
  if (level != LogLevel::Warning && writtenRecently(shape, now)) {
    return;
  }
  lastStatusShape_ = shape;
  write(level, line);
}

bool StationLog::writtenRecently(const QString& shape, TimePoint now) {
  const auto found = statusWritten_.constFind(shape);
  if (found != statusWritten_.cend() && now - *found < kRepeatWindow) {
    return true;
  }
  // Shapes older than the window say nothing any more; the table stays as small as the set of
  // lines of one window.
  if (statusWritten_.size() > kShapesBeforePruning) {
    statusWritten_.removeIf(
        [now](const auto& entry) { return now - entry.value() >= kRepeatWindow; });
  }
  statusWritten_.insert(shape, now);
  return false;
}

void StationLog::captureQtMessages() {
  g_qtSink = this;
  capturingQt_ = true;
  qInstallMessageHandler(ForwardQtMessage);
}

StationLog::~StationLog() {
  if (capturingQt_) {
    qInstallMessageHandler(nullptr);
    g_qtSink = nullptr;
  }
}

} // namespace vantelo
