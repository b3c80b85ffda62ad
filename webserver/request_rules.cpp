#include "webserver/request_rules.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vantelo {

namespace {

struct ContentType {
  const char* ending;
  const char* type;
};

constexpr std::array kContentTypes{
    ContentType{"htm", "text/html"},
    ContentType{"txt", "text/plain"},
    ContentType{"gif", "image/gif"},
    ContentType{"jpg", "image/jpeg"},
};

constexpr const char* kDefaultContentType = "application/octet-stream";

struct Reference {
  char character;
  const char* entity;
};

constexpr std::array kHtmlReferences{
    Reference{'&', "&amp;"},  Reference{'<', "&lt;"},   Reference{'>', "&gt;"},
    Reference{'"', "&quot;"}, Reference{'\'', "&#39;"},
};

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

/// The text before the first occurrence of `separator` and the text after it.
std::pair<QByteArray, QByteArray> splitAtFirst(const QByteArray& text, char separator) {
  const qsizetype at = text.indexOf(separator);
  if (at < 0) {
    return {text, QByteArray()};
  }
  return {text.left(at), text.mid(at + 1)};
}

} // namespace

RequestLine parseRequestLine(const QByteArray& line) {
  const auto [method, rest] = splitAtFirst(line, ' ');
  const QByteArray target = splitAtFirst(rest, ' ').first;
  return {method, splitAtFirst(target, '?').first};
}

bool isRefusedPath(const QByteArray& path) {
  return path.contains("..") || std::any_of(path.begin(), path.end(), isControl);
}

QByteArray localPathFor(const QByteArray& homeDir, const QByteArray& path) {
  QByteArray local = path.startsWith('/') ? homeDir + path : homeDir + '/' + path;
  while (local.endsWith('/')) {
    local.chop(1);
  }
  return local;
}

QByteArray contentTypeFor(const QByteArray& localPath) {
  const QByteArray ending = localPath.right(3).toLower();
  const auto* found = std::find_if(kContentTypes.begin(), kContentTypes.end(),
                                   [&](const ContentType& c) { return ending == c.ending; });
  return found == kContentTypes.end() ? kDefaultContentType : found->type;
}

QByteArray htmlEscaped(const QByteArray& text) {
  QByteArray escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto* found = std::find_if(kHtmlReferences.begin(), kHtmlReferences.end(),
                                     [c](const Reference& r) { return r.character == c; });
    if (found == kHtmlReferences.end()) {
      escaped += c;
    } else {
      escaped += found->entity;
    }
  }
  return escaped;
}

QString homeDirectoryFromImagePath(const QString& targetDirectoryOfImage) {
  const qsizetype slash = targetDirectoryOfImage.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? targetDirectoryOfImage : targetDirectoryOfImage.left(slash + 1);
}

QString withoutTrailingSeparators(QString homeDir) {
  while (homeDir.size() > 1 && homeDir.endsWith(QLatin1Char('/'))) {
    homeDir.chop(1);
  }
  return homeDir;
}

} // namespace vantelo
