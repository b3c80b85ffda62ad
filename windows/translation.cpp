#include "windows/translation.h"

#include <QCoreApplication>

namespace vantelo {

std::unique_ptr<QTranslator> InstallTranslation(const QLocale& locale) {
  auto translator = std::make_unique<QTranslator>();
  // The catalogues are built into the program: ":/i18n/vantelo_de.qm" and the like.
  if (!translator->load(locale, QStringLiteral("vantelo"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")) ||
      !QCoreApplication::installTranslator(translator.get())) {
    return nullptr;
  }
  return translator;
}

} // namespace vantelo
