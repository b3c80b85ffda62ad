/*
 * Keeps at most one ongoing problem per source and turns the problems into text for the view, the
 * journal and a service manager. ReportProblem and ClearProblem change the record in the station's
 * state first and build the view's summary from it afterwards, so that order matters. A source's
 * enum value is its place in the array, and the loops cast the place back to a source, so the
 * texts come in enum order, whichever problem began first.
 */
#include "station/lasting_problems.h"

#include "station/station_context.h"
#include "station/station_view.h"

#include <QStringList>

#include <utility>

namespace vantelo {

namespace {

/// How each source's problem is named: in the summary a person reads, and in the journal's lines
/// when it begins and when it ends.
struct SourceWords {
  // Marked for translation and passed through ShownText in summary(); the two journal texts stay
  // plain English.
  const char* name;
  const char* failing;
  const char* working;
};

SourceWords WordsOf(ProblemSource source) {
  switch (source) {
  case ProblemSource::Camera:
    return {QT_TRANSLATE_NOOP("vantelo::ShownText", "Camera"), "Camera not working",
            "Camera works again"};
  case ProblemSource::Disk:
    return {QT_TRANSLATE_NOOP("vantelo::ShownText", "Disk"), "Pictures not written",
            "Pictures written again"};
  case ProblemSource::Ftp:
    return {QT_TRANSLATE_NOOP("vantelo::ShownText", "FTP"), "FTP server unreachable",
            "FTP server reachable again"};
  case ProblemSource::WebServer:
    return {QT_TRANSLATE_NOOP("vantelo::ShownText", "Web server"), "Web server not serving",
            "Web server serving again"};
  }
  // Each enumerator returns above. A new one needs a case there and a place in problems_, which
  // holds four.
  Q_UNREACHABLE();
}

QString SinceText(const QDateTime& since) {
  return since.toString(QStringLiteral("HH:mm:ss"));
}

size_t IndexOf(ProblemSource source) {
  return static_cast<size_t>(source);
}

} // namespace

ProblemChange LastingProblems::report(ProblemSource source, const ShownText& text,
                                      const QDateTime& now) {
  std::optional<Problem>& problem = problems_[IndexOf(source)];
  if (problem && problem->text == text) {
    return ProblemChange::None;
  }
  // Decided before the assignment, which fills the place and would make a new problem look like an
  // old one. FTP failing with text A at 12:03:05 gives Began; A again gives None; text B at
  // 12:04:10 gives Changed and still counts from 12:03:05.
  const ProblemChange change = problem ? ProblemChange::Changed : ProblemChange::Began;
  problem = Problem{text, problem ? problem->since : now};
  return change;
}

std::optional<LastingProblems::Problem> LastingProblems::clear(ProblemSource source) {
  // Hands out the old problem and empties its place in one step. A place already empty gives
  // nullopt, which ClearProblem takes as nothing to tell.
  return std::exchange(problems_[IndexOf(source)], std::nullopt);
}

bool LastingProblems::empty() const {
  for (const std::optional<Problem>& problem : problems_) {
    if (problem) {
      return false;
    }
  }
  return true;
}

ShownText LastingProblems::summary() const {
  std::vector<ShownText> lines;
  for (size_t i = 0; i < problems_.size(); ++i) {
    if (const std::optional<Problem>& problem = problems_[i]) {
      lines.push_back(ShownText::of("%1: %2 (since %3)")
                          .arg(ShownText::of(WordsOf(static_cast<ProblemSource>(i)).name),
                               problem->text, SinceText(problem->since)));
    }
  }
  return ShownText::joined(lines, QStringLiteral("\n"));
}

QString LastingProblems::headline() const {
  QStringList lines;
  for (size_t i = 0; i < problems_.size(); ++i) {
    if (const std::optional<Problem>& problem = problems_[i]) {
      lines << ProblemStartLine(static_cast<ProblemSource>(i), problem->text);
    }
  }
  return lines.join(QStringLiteral("; "));
}

QString ProblemStartLine(ProblemSource source, const ShownText& text) {
  return QStringLiteral("%1: %2").arg(QLatin1String(WordsOf(source).failing), text.english());
}

QString ProblemEndLine(ProblemSource source, const LastingProblems::Problem& ended) {
  return QStringLiteral("%1, after failing since %2")
      .arg(QLatin1String(WordsOf(source).working), SinceText(ended.since));
}

void ReportProblem(StationContext& ctx, ProblemSource source, const ShownText& text) {
  const ProblemChange change = ctx.state.shown.problems.report(source, text, ctx.now());
  if (change == ProblemChange::None) {
    return;
  }
  // A changed text only refreshes the summary, so an error whose wording varies is not announced
  // again and again.
  if (change == ProblemChange::Began) {
    ctx.view.announceProblem(ProblemStartLine(source, text));
  }
  ctx.view.showProblems(ctx.state.shown.problems.summary());
}

void ClearProblem(StationContext& ctx, ProblemSource source) {
  if (const std::optional<LastingProblems::Problem> ended =
          ctx.state.shown.problems.clear(source)) {
    ctx.view.announceProblem(ProblemEndLine(source, *ended));
    ctx.view.showProblems(ctx.state.shown.problems.summary());
  }
}

} // namespace vantelo
