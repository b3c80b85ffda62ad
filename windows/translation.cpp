#include "windows/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace vantelo {

std::unique_ptr<QTranslator> InstallTranslation(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  // The catalogues are built into the program: ":/i18n/vantelo_de.qm" and the like.
  if (!translator->load(locale, QStringLiteral("vantelo"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")) ||
      !QCoreApplication::installTranslator(translator.get())) {
    return nullptr;
  }
  // Qt's own texts (the buttons of its message boxes, its file dialogs) from Qt's catalogues
  // where they are installed; a child of ours, so it goes when ours goes.
  auto* qtTexts = new QTranslator(translator.get());
  if (qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qtTexts);
  }
  return translator;
}

} // namespace vantelo
