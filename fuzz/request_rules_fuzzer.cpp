// A request line from the network through the rules that decide what it may touch. Whatever the
// line holds, a Path that is not refused once decoded holds no ".." step and no byte that could
// cut a file system call short (NUL) or end a line, the Location line built from it and from any
// Host value stays one line that names no other place than the host, and no longer than a host
// name may be. A name of any bytes links back to itself in an index. A date read from the line is
// written back as a date that reads the same. Basic credentials read from the line are the
// name and password its token encodes, split at the first colon.
#include "webserver/request_rules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool holdsLineBreakOrNul(const QByteArray& text) {
  return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

void checkPath(const QByteArray& rawPath) {
  const std::optional<QByteArray> path = vantelo::percentDecoded(rawPath);
  if (!path || vantelo::isRefusedPath(*path)) {
    return;
  }
  check(!path->contains("..") && !holdsLineBreakOrNul(*path));
  vantelo::contentTypeFor(*path);
  const QByteArray heading = vantelo::shownName(*path);
  check(!heading.contains('<') && !heading.contains('"'));
}

void checkHost(const QByteArray& host) {
  const QByteArray authority = vantelo::redirectAuthority(host, "station", 8080);
  check(!holdsLineBreakOrNul(authority));
  const bool namesAnotherPlace = std::any_of(authority.begin(), authority.end(), [](char c) {
    return c == '/' || c == '@' || c == '?' || c == '#' || c == ' ' || c == '\\';
  });
  check(!namesAnotherPlace);
  // The longest name, a colon and the longest port.
  check(authority.size() <= 255 + 6);
}

void checkName(const QByteArray& name) {
  const QByteArray href = vantelo::hrefFor(name);
  check(vantelo::percentDecoded(href) == name);
  const bool plain = std::all_of(href.begin(), href.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%' || c == '/';
  });
  check(plain);
  const QByteArray shown = vantelo::shownName(name);
  check(!shown.contains('<') && !shown.contains('>') && !shown.contains('"'));
  check(QUtf8StringView(shown).isValidUtf8());
}

void checkCredentials(const QByteArray& authorization) {
  const std::optional<vantelo::BasicCredentials> credentials =
      vantelo::basicCredentials(authorization);
  if (!credentials) {
    return;
  }
  check(!credentials->name.contains(':'));
  const QByteArray again = "Basic " + (credentials->name + ':' + credentials->password).toBase64();
  const std::optional<vantelo::BasicCredentials> reread = vantelo::basicCredentials(again);
  check(reread && reread->name == credentials->name && reread->password == credentials->password);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const vantelo::RequestLine request = vantelo::parseRequestLine(line);
  check(!request.Path.contains('?') && !request.Path.contains(' ') &&
        line.startsWith(request.Method));
  checkPath(request.Path);
  checkHost(line);
  checkName(line);
  checkCredentials(line);
  if (const std::optional<qint64> date = vantelo::parseHttpDate(line)) {
    check(vantelo::parseHttpDate(vantelo::httpDate(*date)) == date);
  }
  const std::optional<QByteArray> decoded = vantelo::percentDecoded(request.Path);
  if (decoded && !vantelo::isRefusedPath(*decoded)) {
    const QByteArray location = "Location: http://" +
                                vantelo::redirectAuthority(line, "station", 8080) + request.Path +
                                '/';
    check(!holdsLineBreakOrNul(location));
  }
  return 0;
}
