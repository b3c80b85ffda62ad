#include "webserver/request_rules.h"

#include <QUtf8StringView>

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
    ContentType{"html", "text/html; charset=utf-8"},
    ContentType{"htm", "text/html; charset=utf-8"},
    ContentType{"txt", "text/plain; charset=utf-8"},
    ContentType{"jpg", "image/jpeg"},
    ContentType{"jpeg", "image/jpeg"},
    ContentType{"gif", "image/gif"},
    ContentType{"png", "image/png"},
    ContentType{"webp", "image/webp"},
    ContentType{"svg", "image/svg+xml"},
    ContentType{"css", "text/css"},
    ContentType{"js", "text/javascript"},
    ContentType{"json", "application/json"},
    ContentType{"ico", "image/vnd.microsoft.icon"},
    ContentType{"mp4", "video/mp4"},
    ContentType{"webm", "video/webm"},
    ContentType{"pdf", "application/pdf"},
};

/// Highest port a Host header may carry.
constexpr quint32 kHighestPort = 65535;
/// Longest host name the name system allows, and so the longest a Host header may name.
constexpr qsizetype kLongestHostName = 255;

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

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  const char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isHostNameCharacter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
         c == '_';
}

bool isPort(const QByteArray& digits) {
  bool converted = false;
  return !digits.isEmpty() && digits.size() <= 5 &&
         std::all_of(digits.begin(), digits.end(), isDigit) &&
         digits.toUInt(&converted) <= kHighestPort && converted;
}

/// "[" hex digits, ":" and "." (an embedded IPv4 address) "]".
bool isBracketedIpv6(const QByteArray& text) {
  return text.size() > 2 && text.startsWith('[') && text.endsWith(']') && text.count(':') >= 2 &&
         std::all_of(text.begin() + 1, text.end() - 1,
                     [](char c) { return hexValue(c) >= 0 || c == ':' || c == '.'; });
}

bool isHostName(const QByteArray& text) {
  // Covers IPv4 addresses as well: digits and dots are host name characters.
  return !text.isEmpty() && !text.startsWith('.') && !text.startsWith('-') &&
         std::all_of(text.begin(), text.end(), isHostNameCharacter);
}

} // namespace

RequestLine parseRequestLine(const QByteArray& line) {
  const auto [method, rest] = splitAtFirst(line, ' ');
  const QByteArray target = splitAtFirst(rest, ' ').first;
  return {method, splitAtFirst(target, '?').first};
}

bool isImplementedMethod(const QByteArray& method) {
  return method == "GET" || method == "HEAD";
}

bool isOriginForm(const QByteArray& path) {
  return path.isEmpty() || path.startsWith('/');
}

std::optional<QByteArray> percentDecoded(const QByteArray& path) {
  if (!path.contains('%')) {
    return path;
  }
  QByteArray decoded;
  decoded.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    const int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(path[i + 2]) : -1;
    if (low < 0) {
      return std::nullopt;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

bool isRefusedPath(const QByteArray& path) {
  return path.contains("..") || std::any_of(path.begin(), path.end(), isControl);
}

QByteArray contentTypeFor(const QByteArray& path) {
  const qsizetype dot = path.lastIndexOf('.');
  if (dot < 0 || path.indexOf('/', dot) >= 0) {
    return kDefaultContentType;
  }
  const QByteArray ending = path.mid(dot + 1).toLower();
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

QByteArray shownName(const QByteArray& name) {
  if (QUtf8StringView(name).isValidUtf8()) {
    return htmlEscaped(name);
  }
  return htmlEscaped(QString::fromUtf8(name).toUtf8());
}

QByteArray hrefFor(const QByteArray& name) {
  return name.toPercentEncoding("/");
}

bool isWellFormedHost(const QByteArray& host) {
  const bool bracketed = host.startsWith('[');
  const qsizetype colon = bracketed ? host.indexOf("]:") + 1 : host.indexOf(':');
  const QByteArray name = colon > 0 ? host.left(colon) : host;
  if (name.size() > kLongestHostName || (colon > 0 && !isPort(host.mid(colon + 1)))) {
    return false;
  }
  return bracketed ? isBracketedIpv6(name) : isHostName(name);
}

QByteArray redirectAuthority(const QByteArray& hostHeader, const QByteArray& localHost,
                             quint16 port) {
  if (isWellFormedHost(hostHeader)) {
    return hostHeader;
  }
  return port == 80 ? localHost : localHost + ':' + QByteArray::number(port);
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
