#pragma once

#include <QString>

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

  void write(LogLevel level, const QString& text);
  /// A status line: an error when it says so, information otherwise. A status line that differs
  /// from the last one only in its numbers (the countdown ticking) is not written again, so the
  /// journal holds what happened, not every second of waiting. The blank most status texts
  /// begin with, which sets them off in the window's status line, is not written.
  void status(const QString& text);

  /// Sends Qt's own debug output, warnings and errors to this log until it is destroyed.
  void captureQtMessages();
  ~StationLog();

  StationLog(const StationLog&) = delete;
  StationLog& operator=(const StationLog&) = delete;

private:
  int fd_;
  Style style_;
  const Settings* settings_ = nullptr;
  QString lastStatusShape_;
  bool capturingQt_ = false;
};

} // namespace vantelo
