#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

// The rules that turn a request into a file system path and a response type. They are pure
// functions, so they are tested (and fuzzed) apart from the sockets.

namespace vantelo {

struct RequestLine {
  QByteArray Method;
  /// The request target up to the first "?", exactly as received.
  QByteArray Path;
};

/// Splits "METHOD TARGET VERSION". A line without a space is all method and an empty Path; a
/// line without a version is served like one with it.
RequestLine parseRequestLine(QByteArrayView line);

/// GET and HEAD, the methods the server answers; methods are case-sensitive.
bool isImplementedMethod(const QByteArray& method);

/// Whether a Path has the form of a target on this server: it begins with "/". The empty Path of
/// a line without a target counts too, and is sent to "/".
bool isOriginForm(const QByteArray& path);

/// The Path with every "%XX" (two hex digits) turned into its byte; nothing when an escape is
/// malformed, which is refused like "..".
std::optional<QByteArray> percentDecoded(const QByteArray& path);

/// A (decoded) Path holding ".." anywhere, or a control character (which could end the Location
/// line or the file name early), is refused.
bool isRefusedPath(const QByteArray& path);

/// The Content-Type chosen by the whole extension of the path's last name, in any case: text
/// that lives as long as the program.
QByteArrayView contentTypeFor(QByteArrayView path);

/// The text with &, <, >, " and ' replaced by their HTML character references.
QByteArray htmlEscaped(const QByteArray& text);

/// A name as an index shows it: HTML-escaped, bytes that are not UTF-8 shown as U+FFFD.
QByteArray shownName(const QByteArray& name);

/// A name as an index links it: every byte but letters, digits, "-", ".", "_", "~" and "/"
/// percent-encoded, so the link survives quotes, spaces, "#", "%" and any other byte.
QByteArray hrefFor(const QByteArray& name);

/// Whether a Host header value names a host a client can reach: a host name of at most 255
/// bytes, an IPv4 address or a bracketed IPv6 address, with an optional ":port".
bool isWellFormedHost(const QByteArray& host);

/// Host and port a redirect names: the Host header when it is well formed, else the local host
/// name, with ":port" unless the port is 80.
QByteArray redirectAuthority(const QByteArray& hostHeader, const QByteArray& localHost,
                             quint16 port);

/// Seconds since the epoch as an HTTP date in its preferred form (IMF-fixdate), always in GMT:
/// "Sun, 06 Nov 1994 08:49:37 GMT".
QByteArray httpDate(qint64 secondsSinceEpoch);

/// The text of `httpDate` in a buffer of its own, which a response's head takes without an
/// allocation.
class HttpDateText {
public:
  explicit HttpDateText(qint64 secondsSinceEpoch);
  QByteArrayView view() const { return {text_.data(), size_}; }

private:
  std::array<char, 64> text_{};
  qsizetype size_ = 0;
};

/// An HTTP date in any of the three forms a client may send (IMF-fixdate, the obsolete RFC 850
/// form with a two-digit year, and asctime's), as seconds since the epoch; nothing for anything
/// else, which a conditional request then ignores.
std::optional<qint64> parseHttpDate(QByteArrayView text);

/// The name and password of an HTTP Basic Authorization value.
struct BasicCredentials {
  QByteArray name;
  QByteArray password;
};

/// Reads "Basic TOKEN" (the scheme in any case): the token is base64 of "name:password", split
/// at its first ":". Nothing for another scheme, a token that is not strict base64 or one
/// without a ":".
std::optional<BasicCredentials> basicCredentials(QByteArrayView authorization);

/// The home directory served for an image path: everything up to and including its last "/",
/// or the whole path when it has none.
QString homeDirectoryFromImagePath(const QString& targetDirectoryOfImage);

/// The home directory text with its trailing separators removed; the root keeps its "/".
QString withoutTrailingSeparators(QString homeDir);

} // namespace vantelo
