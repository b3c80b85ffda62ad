/*
 * Turns stored texts into booleans and integers, and booleans back into text. The numeric
 * conversions share one path: TextToNumber checks the form and yields a finite double, which
 * TextToInteger rounds and checks against the target type. Refusal travels up as an empty
 * optional.
 */
#include "settings/value_conversion.h"

#include <QRegularExpression>

#include <cfenv>
#include <cmath>
#include <limits>

namespace vantelo {
namespace {

/// A decimal number with an optional sign, fraction and exponent; blanks around it allowed.
std::optional<double> TextToNumber(const QString& text) {
  static const QRegularExpression number(
      QStringLiteral(R"(^[ \t]*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?[ \t]*$)"));
  if (!number.match(text).hasMatch()) {
    return std::nullopt;
  }
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

template <typename Integer> std::optional<Integer> TextToInteger(const QString& text) {
  const auto number = TextToNumber(text);
  if (!number) {
    return std::nullopt;
  }
  // nearbyint rounds in the current mode, which is to nearest with halves to even.
  const double rounded = std::nearbyint(*number);
  // Checked before the cast, since converting an out-of-range double to an integer is undefined
  // behaviour. Both limits of 16-bit and 32-bit integers are exact in a double.
  if (rounded < static_cast<double>(std::numeric_limits<Integer>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Integer>::max())) {
    return std::nullopt;
  }
  return static_cast<Integer>(rounded);
}

} // namespace

std::optional<bool> TextToBoolean(const QString& text) {
  const QString bare = text.trimmed();
  if (bare.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    return true;
  }
  if (bare.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    return false;
  }
  // Compared unrounded, so 0.25 counts as true.
  if (const auto number = TextToNumber(text)) {
    return *number != 0.0;
  }
  return std::nullopt;
}

std::optional<int16_t> TextToInt16(const QString& text) {
  return TextToInteger<int16_t>(text);
}

std::optional<int32_t> TextToInt32(const QString& text) {
  return TextToInteger<int32_t>(text);
}

QString TrimBlanks(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text[start] == QLatin1Char(' ')) {
    ++start;
  }
  while (end > start && text[end - 1] == QLatin1Char(' ')) {
    --end;
  }
  return text.mid(start, end - start);
}

QString BooleanToText(bool value) {
  return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace vantelo
