// Settings text from a file anyone may have edited. Read, written back without changes and read
// again, a document keeps every line it holds (line ends become LF), so a save never alters what
// the station does not own; a value then set reads back as set after another save.
#include "settings/ini_document.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// The names and the value to set come from the input's last bytes, shaped as the station's own
// keys are: section and key names without brackets, "=" or blanks at the edges, values on one
// line.
struct Change {
  QString section;
  QString key;
  QString text;
};

Change changeFrom(const QByteArray& input) {
  const QByteArray tail = input.right(24);
  QString section;
  QString key;
  for (const char c : tail.left(8)) {
    section += QLatin1Char(static_cast<char>('A' + static_cast<unsigned char>(c) % 26));
  }
  for (const char c : tail.mid(8, 6)) {
    key += QLatin1Char(static_cast<char>('a' + static_cast<unsigned char>(c) % 26));
  }
  QByteArray text = tail.mid(14);
  text.replace('\n', ' ').replace('\r', ' ');
  return {section.isEmpty() ? QStringLiteral("Settings") : section,
          key.isEmpty() ? QStringLiteral("Scale") : key, QString::fromLatin1(text)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QByteArray written = vantelo::IniDocument::parse(input).toText();
  check(vantelo::IniDocument::parse(written).toText() == written);
  check(written.isEmpty() || written.endsWith('\n') || written == "\xEF\xBB\xBF");

  const Change change = changeFrom(input);
  vantelo::IniDocument document = vantelo::IniDocument::parse(written);
  document.setValue(change.section, change.key, change.text);
  const vantelo::IniDocument reread = vantelo::IniDocument::parse(document.toText());
  check(reread.value(change.section, change.key) == change.text);
  return 0;
}
