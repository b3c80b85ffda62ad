// A request line from the network through the rules that decide what it may touch. Whatever the
// line holds, a Path that is not refused maps to a local path inside the home directory that a
// file system call reads whole (no NUL cuts it short, no ".." leaves the directory), and the
// Location line built from it stays one line.
#include "webserver/request_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kHome = "/srv/camera";

bool holdsLineBreakOrNul(const QByteArray& text) {
  return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const vantelo::RequestLine request = vantelo::parseRequestLine(line);
  check(!request.Path.contains('?') && !request.Path.contains(' ') &&
        line.startsWith(request.Method));
  if (vantelo::isRefusedPath(request.Path)) {
    return 0;
  }
  check(!request.Path.contains(".."));
  for (const QByteArray& home : {kHome, QByteArray()}) {
    const QByteArray local = vantelo::localPathFor(home, request.Path);
    check(!holdsLineBreakOrNul(local) && !local.contains(".."));
    check(local.isEmpty() || local == home || local.startsWith(home + '/'));
    check(!local.endsWith('/'));
  }
  const QByteArray location = "Location: http://station:8080" + request.Path + '/';
  check(!holdsLineBreakOrNul(location));
  vantelo::contentTypeFor(vantelo::localPathFor(kHome, request.Path));
  check(!vantelo::htmlEscaped(request.Path).contains('<'));
  return 0;
}
