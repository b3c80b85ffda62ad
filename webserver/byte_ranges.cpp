/*
 * Turns a Range header into one stretch of a file and writes the response field that goes with it.
 * Syntax is judged before length: a malformed header falls back to the whole file, and only a
 * well-formed one can be unsatisfiable. No state is kept, so both functions need the same length
 * for their answers to agree.
 */
#include "webserver/byte_ranges.h"

#include <limits>
#include <optional>

namespace vantelo {

namespace {

constexpr QByteArrayView kUnit = "bytes=";

/// A position of a range: digits only; one too large for the type is as large as it can be.
std::optional<qint64> PositionOf(QByteArrayView digits) {
  if (digits.isEmpty()) {
    return std::nullopt;
  }
  qint64 value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    // Stops before value * 10 + 9 could overflow. Later digits keep the maximum but are still
    // checked, so a letter among them rejects the position.
    if (value > (std::numeric_limits<qint64>::max() - 9) / 10) {
      value = std::numeric_limits<qint64>::max();
      continue;
    }
    value = value * 10 + (digit - '0');
  }
  return value;
}

ByteRange Part(qint64 first, qint64 last) {
  return ByteRange{ByteRange::Kind::Part, first, last - first + 1};
}

} // namespace

ByteRange ByteRangeOf(QByteArrayView header, qint64 length) {
  const QByteArrayView value = header.trimmed();
  // The size comes first because the comparison may read that many bytes of the view; letter case
  // is ignored.
  if (value.size() < kUnit.size() ||
      qstrnicmp(value.data(), kUnit.data(), static_cast<std::size_t>(kUnit.size())) != 0) {
    return {};
  }
  const QByteArrayView spec = value.sliced(kUnit.size()).trimmed();
  const qsizetype dash = spec.indexOf('-');
  if (dash < 0 || spec.contains(',')) {
    return {};
  }
  const QByteArrayView firstText = spec.first(dash).trimmed();
  const QByteArrayView lastText = spec.sliced(dash + 1).trimmed();
  if (firstText.isEmpty()) {
    const std::optional<qint64> suffix = PositionOf(lastText);
    if (!suffix) {
      return {};
    }
    if (*suffix == 0 || length == 0) {
      return {ByteRange::Kind::Unsatisfiable};
    }
    // Of 1000 bytes, suffix 200 gives 800 to 999; comparing before subtracting keeps the start
    // from going negative.
    return Part(*suffix >= length ? 0 : length - *suffix, length - 1);
  }
  const std::optional<qint64> first = PositionOf(firstText);
  const std::optional<qint64> last = lastText.isEmpty()
                                         ? std::optional<qint64>(std::numeric_limits<qint64>::max())
                                         : PositionOf(lastText);
  if (!first || !last || *last < *first) {
    return {};
  }
  // Every start in an empty file ends here, so the part below holds at least one byte.
  if (*first >= length) {
    return {ByteRange::Kind::Unsatisfiable};
  }
  return Part(*first, std::min(*last, length - 1));
}

QByteArray ContentRangeField(const ByteRange& range, qint64 length) {
  const QByteArray total = QByteArray::number(length);
  if (range.kind != ByteRange::Kind::Part) {
    return "Content-Range: bytes */" + total;
  }
  return "Content-Range: bytes " + QByteArray::number(range.first) + '-' +
         QByteArray::number(range.first + range.count - 1) + '/' + total;
}

} // namespace vantelo
