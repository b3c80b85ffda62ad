#pragma once

#include "station/shown_text.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace vantelo {

struct StationContext;

/// Where a problem that lasts comes from; each has at most one at a time.
enum class ProblemSource { Camera, Disk, Ftp, WebServer };

/// What a report or a clear did to its source's problem.
enum class ProblemChange { None, Began, Changed };

/// The problems that last beyond one status line (an FTP host that does not answer, a picture
/// that cannot be written): each with the moment it began, until the same source reports
/// success. The status line's countdown overwrites itself every second; these stay in view.
class LastingProblems {
public:
  struct Problem {
    ShownText text;
    QDateTime since;
  };

  /// The source has (still) a problem; a new text for a problem that goes on keeps its start.
  ProblemChange report(ProblemSource source, const ShownText& text, const QDateTime& now);
  /// The source works again. @return the problem that ended; none when there was none.
  std::optional<Problem> clear(ProblemSource source);
  bool empty() const;
  /// One line per problem, "FTP: ... (since 12:03:05)", for a person; empty without problems.
  ShownText summary() const;
  /// What a service manager shows while problems last, in English: each one's ProblemStartLine,
  /// joined by "; "; empty without problems.
  QString headline() const;

private:
  std::array<std::optional<Problem>, 4> problems_;
};

/// The journal's line that says a problem began: "FTP server unreachable: 127.0.0.1: Connection
/// refused".
[[nodiscard]] QString ProblemStartLine(ProblemSource source, const ShownText& text);
/// The journal's line that says it ended: "FTP server reachable again, after failing since
/// 12:03:05".
[[nodiscard]] QString ProblemEndLine(ProblemSource source, const LastingProblems::Problem& ended);

/// Reports or clears a lasting problem of the station; the view shows the summary when it
/// changed and is told, once each way, when a problem begins and when it ends.
void ReportProblem(StationContext& ctx, ProblemSource source, const ShownText& text);
void ClearProblem(StationContext& ctx, ProblemSource source);

} // namespace vantelo
