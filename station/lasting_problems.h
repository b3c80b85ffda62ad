#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace vantelo {

struct StationContext;

/// Where a problem that lasts comes from; each has at most one at a time.
enum class ProblemSource { Camera, Disk, Ftp, WebServer };

/// The problems that last beyond one status line (an FTP host that does not answer, a picture
/// that cannot be written): each with the moment it began, until the same source reports
/// success. The status line's countdown overwrites itself every second; these stay in view.
class LastingProblems {
public:
  /// The source has (still) a problem; a new text for a problem that goes on keeps its start.
  /// True when the summary changed.
  bool report(ProblemSource source, const QString& text, const QDateTime& now);
  /// The source works again. True when the summary changed.
  bool clear(ProblemSource source);
  bool empty() const;
  /// One line per problem, "FTP: ... (since 12:03:05)"; empty without problems.
  QString summary() const;

private:
  struct Problem {
    QString text;
    QDateTime since;
  };
  std::array<std::optional<Problem>, 4> problems_;
};

/// Reports or clears a lasting problem of the station and shows the summary when it changed.
void ReportProblem(StationContext& ctx, ProblemSource source, const QString& text);
void ClearProblem(StationContext& ctx, ProblemSource source);

} // namespace vantelo
