#include "picture/caption_text.h"

#include <ctime>
#include <vector>

namespace vantelo {

namespace {

/// A caption that grows beyond this is cut here: it could not be read on a picture anyway.
constexpr size_t kMaxCaptionBytes = 64 * 1024;

} // namespace

QString ExpandCaption(const QString& pattern, const QDateTime& takenAt) {
  const std::time_t seconds = static_cast<std::time_t>(takenAt.toSecsSinceEpoch());
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    return pattern;
  }
  // strftime's result 0 means both "empty" and "did not fit"; a blank at the end tells them
  // apart and is taken off again.
  const QByteArray format = pattern.toLocal8Bit() + ' ';
  std::vector<char> text(static_cast<size_t>(format.size()) * 4 + 64);
  while (true) {
    // The format is the user's caption: strftime only ever reads the tm given with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const size_t length = std::strftime(text.data(), text.size(), format.constData(), &local);
#pragma GCC diagnostic pop
    if (length > 0) {
      return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(length - 1));
    }
    if (text.size() >= kMaxCaptionBytes) {
      return pattern;
    }
    text.resize(text.size() * 2);
  }
}

} // namespace vantelo
