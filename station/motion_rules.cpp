/*
 * Turns the motion settings into checked rules and answers from them what kind a cycle picture is
 * and whether a picture is uploaded. ReadMotionRules starts from the defaults in MotionRules and
 * lets a number replace one only when it is in range. The command line goes through
 * SplitCommandLine, whose failure becomes an error text in the rules. IntervalPicture names the
 * kind of picture, and PublishesPicture decides by that kind.
 */
#include "station/motion_rules.h"

#include "settings/settings.h"

namespace vantelo {

namespace {

constexpr double kPercent = 100.0;

bool Is(const QString& text, const char* word) {
  return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

MotionRules ReadMotionRules(const Settings& settings) {
  MotionRules rules;
  rules.enabled = settings.MotionEnabled;
  bool number = false;
  const double percent = settings.MotionThreshold.toDouble(&number);
  // "0.5" becomes the share 0.005; "0", "150" or "abc" leave the default of 0.01, and so does NaN,
  // which fails the comparisons.
  if (number && percent > 0 && percent <= kPercent) {
    rules.threshold = percent / kPercent;
  }
  rules.mask = settings.MotionMask;
  if (settings.MotionMinimumGap >= 0) {
    rules.minimumGap = std::chrono::seconds(settings.MotionMinimumGap);
  }
  rules.picturesOnlyOnMotion = Is(settings.MotionPictures, "only");
  if (settings.MotionHeartbeatMinutes > 0) {
    rules.heartbeat = std::chrono::minutes(settings.MotionHeartbeatMinutes);
  }
  rules.publishOnlyMotion = Is(settings.MotionPublish, "motion");
  if (const std::optional<QStringList> words = SplitCommandLine(settings.MotionOnMotion)) {
    rules.onMotion = *words;
  } else {
    rules.onMotionError = QStringLiteral("OnMotion has an open quote or a trailing backslash");
  }
  return rules;
}

std::optional<QStringList> SplitCommandLine(const QString& line) {
  QStringList words;
  QString word;
  bool inWord = false;
  QChar quote; // the open quote, null outside quotes
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quote == QLatin1Char('\'')) {
      if (c == quote) {
        quote = QChar();
      } else {
        word += c;
      }
      continue;
    }
    if (c == QLatin1Char('\\')) {
      // Between double quotes a backslash escapes only a quote or another backslash and otherwise
      // stays in the word: "a\"b" gives a"b, but "a\b" gives a\b.
      const bool escapes =
          quote.isNull() || (i + 1 < line.size() &&
                             (line[i + 1] == QLatin1Char('"') || line[i + 1] == QLatin1Char('\\')));
      // Must come before line[++i] below, which would read past the end of the line.
      if (i + 1 == line.size()) {
        return std::nullopt;
      }
      word += escapes ? line[++i] : c;
      inWord = true;
      continue;
    }
    if (quote == QLatin1Char('"')) {
      if (c == quote) {
        quote = QChar();
      } else {
        word += c;
      }
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
      // The opening quote alone starts a word, so '' yields an empty argument instead of
      // vanishing.
      inWord = true;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      if (inWord) {
        words << word;
        word.clear();
        inWord = false;
      }
    } else {
      word += c;
      inWord = true;
    }
  }
  if (!quote.isNull()) {
    return std::nullopt;
  }
  if (inWord) {
    words << word;
  }
  return words;
}

bool PublishesPicture(const MotionRules& rules, PictureKind kind) {
  return !rules.enabled || !rules.publishOnlyMotion || kind != PictureKind::Interval;
}

std::optional<PictureKind> IntervalPicture(const MotionRules& rules, const QDateTime& lastHeartbeat,
                                           const QDateTime& now) {
  if (!rules.enabled || (!rules.picturesOnlyOnMotion && !rules.publishOnlyMotion)) {
    return PictureKind::Interval;
  }
  const auto heartbeatSeconds = std::chrono::duration_cast<std::chrono::seconds>(rules.heartbeat);
  // An invalid time means no heartbeat yet. With 60 minutes the limit is 3600 seconds, so 3599 is
  // not due and 3600 is. The test precedes the Interval result so that a due picture gets through
  // PublishesPicture under Publish=motion.
  if (!lastHeartbeat.isValid() || lastHeartbeat.secsTo(now) >= heartbeatSeconds.count()) {
    return PictureKind::Heartbeat;
  }
  if (rules.picturesOnlyOnMotion) {
    return std::nullopt;
  }
  return PictureKind::Interval;
}

} // namespace vantelo
