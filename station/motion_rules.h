#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vantelo {

struct Settings;

/// What a written picture is to the station: it decides what is uploaded and how it is archived.
enum class PictureKind {
  Interval,  ///< the capture cycle's picture
  Heartbeat, ///< the cycle's picture that shows the station is alive when pictures follow motion
  Motion,    ///< written at once when the detector saw motion
};

/// The [Motion] settings as the station reads them. While Enabled is False none of them changes
/// what the station does.
struct MotionRules {
  bool enabled = false;
  double threshold = 0.01; ///< share of the picture; Threshold is in percent
  QString mask;
  std::chrono::milliseconds minimumGap{2000};
  bool picturesOnlyOnMotion = false; ///< Pictures=only
  std::chrono::minutes heartbeat{60};
  bool publishOnlyMotion = false; ///< Publish=motion
  QStringList onMotion;           ///< program and arguments; empty: nothing is run
  QString onMotionError;          ///< why OnMotion cannot be run; empty when it can (or is empty)
};

/// Reads the rules. A threshold that is not a number above 0 and at most 100, a gap or a heartbeat
/// below 0 (a heartbeat of 0 too), and a word that is neither of its two take their defaults.
[[nodiscard]] MotionRules ReadMotionRules(const Settings& settings);

/// Splits a command line into a program and its arguments as a POSIX shell would split words,
/// but nothing else of a shell: blanks separate words, '...' keeps everything literally, "..."
/// keeps everything but \" and \\, a backslash outside quotes keeps the next character. Nothing
/// is expanded or substituted. Nothing when a quote is left open or a backslash ends the line.
[[nodiscard]] std::optional<QStringList> SplitCommandLine(const QString& line);

/// Whether a picture of `kind` is uploaded.
[[nodiscard]] bool PublishesPicture(const MotionRules& rules, PictureKind kind);

/// What the capture cycle's picture at `now` is, given the last heartbeat: nothing when pictures
/// come only on motion and no heartbeat is due. A heartbeat is due at the first capture and then
/// once the heartbeat's minutes have passed.
[[nodiscard]] std::optional<PictureKind>
IntervalPicture(const MotionRules& rules, const QDateTime& lastHeartbeat, const QDateTime& now);

} // namespace vantelo
