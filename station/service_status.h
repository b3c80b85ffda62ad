#pragma once

#include <QString>
#include <QTime>

#include <optional>

namespace vantelo {

class LastingProblems;

/// Status texts that report a failure: an error in the journal, and the service's status.
[[nodiscard]] bool IsErrorStatus(const QString& text);
/// Status texts that tell of a part that stopped working, or works again, while the pictures go
/// on (the switch box): a warning in the journal.
[[nodiscard]] bool IsWarningStatus(const QString& text);

/// The one line a service manager shows for the station (`systemctl status`). While problems
/// last it is theirs, as the station's lasting problems say them ("FTP server unreachable:
/// ..."); otherwise it is made from the status lines: "Capturing every 10 s, last picture
/// 12:00:03" after each written picture, "Paused" when the capture is switched off, and a
/// failure's own text. The lines in between (the countdown, the transfers' steps) leave it as it
/// stands, so it changes with what the station does, not on every tick.
class ServiceStatus {
public:
  /// The status line changed; the service's new status when that changes it.
  std::optional<QString> update(const QString& statusLine, int intervalSeconds, QTime now,
                                const LastingProblems& problems);
  /// The lasting problems changed; the service's new status when that changes it.
  std::optional<QString> update(const LastingProblems& problems);
  /// The status so far; empty before the first picture, pause or failure.
  const QString& current() const { return current_; }

private:
  QString activity_; ///< what the status lines say the station does
  QString current_;
};

} // namespace vantelo
