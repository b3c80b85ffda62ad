#pragma once

#include <QHash>
#include <QString>

#include <chrono>

namespace vantelo {

struct Settings;

/// Levels as the journal reads them from the start of a line (sd-daemon(3)).
enum class LogLevel { Error = 3, Warning = 4, Info = 6, Debug = 7 };

/// Where an unattended station's status lines, debug lines, message boxes and Qt's own warnings
/// go: one line each on a file descriptor (standard error), with the journal's level prefix
/// ("<6>") when the descriptor is not a terminal and plain in a terminal. The passwords of the
/// settings it watches never appear: each one is written as "********".
class StationLog {
public:
  enum class Style { Plain, Journal };

  StationLog(int fd, Style style) : fd_(fd), style_(style) {}

  /// Plain for a terminal, Journal for anything else (a pipe, the journal's stream).
  static Style styleFor(int fd);

  /// The settings whose passwords are masked from now on; they are read at every line.
  void maskPasswordsOf(const Settings& settings) { settings_ = &settings; }

  using TimePoint = std::chrono::steady_clock::time_point;
  /// How long a status line is not written again: lines that differ only in their numbers (the
  /// countdown ticking, a logon tried on every cycle) count as the same.
  static constexpr std::chrono::minutes kRepeatWindow{10};

  void write(LogLevel level, const QString& text);
  /// A status line: an error or a warning when it says so, information otherwise. One that was
  /// written less than kRepeatWindow ago is not written again, so the journal holds what
  /// happened, not every second of waiting; a warning (a part that stops working or works
  /// again, said once each way by its source) is written whenever it is not the line before.
  /// The blank most status texts begin with, which sets them off in the window's status line,
  /// is not written.
  void status(const QString& text, TimePoint now = std::chrono::steady_clock::now());

  /// Sends Qt's own debug output, warnings and errors to this log until it is destroyed.
  void captureQtMessages();
  ~StationLog();

  StationLog(const StationLog&) = delete;
  StationLog& operator=(const StationLog&) = delete;

private:
  int fd_;
  Style style_;
  const Settings* settings_ = nullptr;
  /// Whether a line of this shape was written less than kRepeatWindow before `now`; notes it
  /// as written when not.
  bool writtenRecently(const QString& shape, TimePoint now);

  QString lastStatusShape_;
  QHash<QString, TimePoint> statusWritten_; ///< when each shape was last written
  bool capturingQt_ = false;
};

} // namespace vantelo
