#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>

namespace vantelo {

/// The program's texts in the language of `locale`, installed on the application for as long as
/// the returned translator lives; null where the program has no translation for it (English, the
/// language of the source texts, needs none). Qt's own texts in its dialogs follow where Qt's
/// catalogues are installed. The journal and the settings file stay English: only the windows
/// and message boxes are translated.
std::unique_ptr<QTranslator> InstallTranslation(const QLocale& locale);

} // namespace vantelo
