#include "station/shown_text.h"

#include <cstring>

namespace vantelo {

ShownText ShownText::of(const char* source) {
  ShownText text;
  text.source_ = source;
  return text;
}

ShownText ShownText::verbatim(const QString& text) {
  ShownText shown;
  shown.englishText_ = text;
  shown.shownText_ = text;
  return shown;
}

ShownText ShownText::systemError(int errorNumber) {
  ShownText shown;
  // strerror follows LC_MESSAGES, which the application set from the user's locale; the
  // journal must not change language with it.
  const char* english = ::strerrordesc_np(errorNumber);
  shown.englishText_ = english != nullptr ? QString::fromUtf8(english)
                                          : QStringLiteral("Unknown error %1").arg(errorNumber);
  shown.shownText_ = qt_error_string(errorNumber);
  return shown;
}

ShownText ShownText::joined(const std::vector<ShownText>& parts, const QString& separator) {
  QString pattern;
  for (size_t i = 0; i < parts.size(); ++i) {
    pattern += (i > 0 ? separator : QString()) + QLatin1Char('%') + QString::number(i + 1);
  }
  ShownText shown = verbatim(pattern);
  shown.arguments_ = parts;
  return shown;
}

ShownText ShownText::arg(const ShownText& value) const {
  ShownText filled = *this;
  filled.arguments_.push_back(value);
  return filled;
}

QString ShownText::render(Language language) const {
  const bool english = language == Language::English;
  QString pattern;
  if (source_ == nullptr) {
    pattern = english ? englishText_ : shownText_;
  } else {
    pattern = english ? QString::fromUtf8(source_) : tr(source_);
  }
  if (arguments_.empty()) {
    return pattern;
  }
  // One pass over the template: a "%1" inside an argument (a path may hold one) stays as it is.
  QString text;
  text.reserve(pattern.size());
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
      // Two digits where there are that many arguments, as QString::arg reads them.
      int digits = 1;
      int number = pattern.at(i + 1).digitValue();
      if (number >= 1 && i + 2 < pattern.size() && pattern.at(i + 2).isDigit()) {
        const int twoDigits = number * 10 + pattern.at(i + 2).digitValue();
        if (static_cast<size_t>(twoDigits) <= arguments_.size()) {
          number = twoDigits;
          digits = 2;
        }
      }
      if (number >= 1 && static_cast<size_t>(number) <= arguments_.size()) {
        text += arguments_[static_cast<size_t>(number) - 1].render(language);
        i += digits;
        continue;
      }
    }
    text += c;
  }
  return text;
}

} // namespace vantelo
