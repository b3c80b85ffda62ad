#include "station/lasting_problems.h"

#include "station/station_context.h"
#include "station/station_view.h"

#include <QStringList>

namespace vantelo {

namespace {

QString SourceName(ProblemSource source) {
  switch (source) {
  case ProblemSource::Camera:
    return QStringLiteral("Camera");
  case ProblemSource::Disk:
    return QStringLiteral("Disk");
  case ProblemSource::Ftp:
    return QStringLiteral("FTP");
  case ProblemSource::WebServer:
    return QStringLiteral("Web server");
  }
  return {};
}

size_t IndexOf(ProblemSource source) {
  return static_cast<size_t>(source);
}

} // namespace

bool LastingProblems::report(ProblemSource source, const QString& text, const QDateTime& now) {
  std::optional<Problem>& problem = problems_[IndexOf(source)];
  if (problem && problem->text == text) {
    return false;
  }
  problem = Problem{text, problem ? problem->since : now};
  return true;
}

bool LastingProblems::clear(ProblemSource source) {
  std::optional<Problem>& problem = problems_[IndexOf(source)];
  const bool had = problem.has_value();
  problem.reset();
  return had;
}

bool LastingProblems::empty() const {
  for (const std::optional<Problem>& problem : problems_) {
    if (problem) {
      return false;
    }
  }
  return true;
}

QString LastingProblems::summary() const {
  QStringList lines;
  for (size_t i = 0; i < problems_.size(); ++i) {
    if (const std::optional<Problem>& problem = problems_[i]) {
      lines << QStringLiteral("%1: %2 (since %3)")
                   .arg(SourceName(static_cast<ProblemSource>(i)), problem->text,
                        problem->since.toString(QStringLiteral("HH:mm:ss")));
    }
  }
  return lines.join(QLatin1Char('\n'));
}

void ReportProblem(StationContext& ctx, ProblemSource source, const QString& text) {
  if (ctx.state.Problems.report(source, text, ctx.now())) {
    ctx.view.showProblems(ctx.state.Problems.summary());
  }
}

void ClearProblem(StationContext& ctx, ProblemSource source) {
  if (ctx.state.Problems.clear(source)) {
    ctx.view.showProblems(ctx.state.Problems.summary());
  }
}

} // namespace vantelo
