#include "settings/ini_document.h"

#include <QStringDecoder>

namespace vantelo {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

QString decode(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

std::optional<QString> sectionName(const QByteArray& line) {
  const QByteArray bare = line.trimmed();
  if (bare.size() >= 2 && bare.startsWith('[') && bare.endsWith(']')) {
    return decode(bare.mid(1, bare.size() - 2));
  }
  return std::nullopt;
}

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& text) {
  IniDocument document;
  if (text.startsWith(kByteOrderMark)) {
    document.byteOrderMark_ = kByteOrderMark;
  }
  document.lines_ = text.mid(document.byteOrderMark_.size()).split('\n');
  if (!document.lines_.isEmpty() && document.lines_.last().isEmpty()) {
    document.lines_.removeLast();
  }
  for (QByteArray& line : document.lines_) {
    if (line.endsWith('\r')) {
      line.chop(1);
    }
  }
  return document;
}

std::optional<IniDocument::Location> IniDocument::find(const QString& section,
                                                       const QString& key) const {
  bool inSection = false;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const QByteArray& line = lines_[i];
    if (const auto name = sectionName(line)) {
      inSection = sameName(*name, section);
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (inSection && equals > 0 && sameName(decode(line.left(equals).trimmed()), key)) {
      return Location{i, equals + 1};
    }
  }
  return std::nullopt;
}

std::optional<qsizetype> IniDocument::endOfSection(const QString& section) const {
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const auto name = sectionName(lines_[i]);
    if (!name || !sameName(*name, section)) {
      continue;
    }
    qsizetype end = i + 1;
    while (end < lines_.size() && !sectionName(lines_[end])) {
      ++end;
    }
    // New keys go after the section's last line, ahead of the blank lines that separate it.
    while (end > i + 1 && lines_[end - 1].trimmed().isEmpty()) {
      --end;
    }
    return end;
  }
  return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
  if (const auto at = find(section, key)) {
    return decode(lines_[at->line].mid(at->valueStart));
  }
  return std::nullopt;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& text) {
  if (const auto at = find(section, key)) {
    QByteArray& line = lines_[at->line];
    // A text read as Latin-1 and saved unchanged keeps its bytes: converting it would change a
    // file the user wrote for a value nobody touched.
    if (decode(line.mid(at->valueStart)) != text) {
      line = line.left(at->valueStart) + text.toUtf8();
    }
    return;
  }
  const QByteArray line = key.toUtf8() + '=' + text.toUtf8();
  if (const auto end = endOfSection(section)) {
    lines_.insert(*end, line);
    return;
  }
  lines_.append('[' + section.toUtf8() + ']');
  lines_.append(line);
}

QByteArray IniDocument::toText() const {
  QByteArray text = byteOrderMark_;
  for (const QByteArray& line : lines_) {
    text += line;
    // A line that itself ends in CR keeps its CR LF end, which reading takes off again; with LF
    // alone the next reading would take that CR for part of the line end and lose it.
    text += line.endsWith('\r') ? "\r\n" : "\n";
  }
  return text;
}

} // namespace vantelo
