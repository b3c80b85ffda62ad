#pragma once

#include <QByteArray>
#include <QString>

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
RequestLine parseRequestLine(const QByteArray& line);

/// A Path holding ".." anywhere, or a control character (which could end the Location line or
/// the file name early), is refused.
bool isRefusedPath(const QByteArray& path);

/// The local path for a Path below the home directory, trailing separators removed. An empty
/// result stands for the root directory.
QByteArray localPathFor(const QByteArray& homeDir, const QByteArray& path);

/// The Content-Type chosen from the last three characters of the local path.
QByteArray contentTypeFor(const QByteArray& localPath);

/// The text with &, <, >, " and ' replaced by their HTML character references.
QByteArray htmlEscaped(const QByteArray& text);

/// The home directory served for an image path: everything up to and including its last "/",
/// or the whole path when it has none.
QString homeDirectoryFromImagePath(const QString& targetDirectoryOfImage);

/// The home directory text with its trailing separators removed; the root keeps its "/".
QString withoutTrailingSeparators(QString homeDir);

} // namespace vantelo
