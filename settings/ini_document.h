#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vantelo {

/// A plain INI text: "[Section]" lines with the name as written, "Key=text" lines with the text
/// as stored, UTF-8. Every other line (comments, blank lines, lines it cannot read, keys before
/// the first section) is kept byte for byte and written back unchanged. Section and key names
/// match without regard to letter case, as they did in the store this file replaces. A UTF-8
/// byte-order mark, which some editors put at the start, is read past and written back.
class IniDocument {
public:
  static IniDocument parse(const QByteArray& text);

  /// The text of the first `key` in the first `section` that holds it. Text that is not UTF-8
  /// (a file saved by an older editor) is read as Latin-1.
  std::optional<QString> value(const QString& section, const QString& key) const;
  /// Replaces that text, or adds the key at the end of the first such section, or adds the
  /// section at the end of the document. A stored text that already reads as `text` is left
  /// byte for byte, whatever its encoding.
  void setValue(const QString& section, const QString& key, const QString& text);

  QByteArray toText() const;

private:
  struct Location {
    qsizetype line;
    qsizetype valueStart;
  };
  std::optional<Location> find(const QString& section, const QString& key) const;
  std::optional<qsizetype> endOfSection(const QString& section) const;

  QByteArray byteOrderMark_;
  QList<QByteArray> lines_;
};

} // namespace vantelo
