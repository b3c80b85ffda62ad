// A shown text in two languages: the English of its templates for the journal, the installed
// catalogue's language for a person, with arguments filled in either way.
#include "station/shown_text.h"

#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace vantelo;

namespace {

/// A catalogue of a few templates, in a language that puts the arguments the other way round.
class ReorderingCatalogue final : public QTranslator {
public:
  QString translate(const char* context, const char* source, const char*, int) const override {
    // A null string tells Qt that this catalogue has no translation, so texts of other contexts,
    // and templates not listed below, keep their source text.
    if (QLatin1String(context) != QLatin1String("vantelo::ShownText")) {
      return {};
    }
    const QLatin1String text(source);
    if (text == QLatin1String("Unable to write image file %1: %2")) {
      return QStringLiteral("%2 - Datei %1");
    }
    if (text == QLatin1String("error %1")) {
      return QStringLiteral("Fehler %1");
    }
    return {};
  }
  // A QTranslator without a loaded file calls itself empty, and installTranslator returns false
  // for an empty one; without this override the test's check of the installation would fail.
  bool isEmpty() const override { return false; }
};

} // namespace

class ShownTextTest : public QObject {
  Q_OBJECT

private slots:
  void rendersEachLanguage_data() {
    QTest::addColumn<ShownText>("text");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("translated");
    const ShownText writeFailure = ShownText::of("Unable to write image file %1: %2");
    // The nested text is translated first and then put in its place: "error %1" with -3 becomes
    // "Fehler -3", which is argument %2 and so comes first in "%2 - Datei %1".
    QTest::newRow("arguments reordered, a nested template translated")
        << writeFailure.arg(QStringLiteral("/srv/a.jpg"), ShownText::of("error %1").arg(-3))
        << "Unable to write image file /srv/a.jpg: error -3"
        << "Fehler -3 - Datei /srv/a.jpg";
    // Filling in one argument after the other would find the %2 inside the path and replace it
    // with "100%". The expected texts hold only if the arguments' own characters are never
    // searched for markers.
    QTest::newRow("markers inside an argument stay as they are")
        << writeFailure.arg(QStringLiteral("/srv/%2%1.jpg"), QStringLiteral("100%"))
        << "Unable to write image file /srv/%2%1.jpg: 100%"
        << "100% - Datei /srv/%2%1.jpg";
    QTest::newRow("a template without its catalogue entry stays English")
        << ShownText::of(" Next capture in %1 seconds").arg(5) << " Next capture in 5 seconds"
        << " Next capture in 5 seconds";
    QTest::newRow("a verbatim text is never looked up")
        << ShownText::verbatim(QStringLiteral("error %1")) << "error %1"
        << "error %1";
    QTest::newRow("joined") << ShownText::joined({ShownText::verbatim(QStringLiteral("a")),
                                                  ShownText::of("error %1").arg(1)},
                                                 QStringLiteral("\n"))
                            << "a\nerror 1"
                            << "a\nFehler 1";
    // Twelve parts need places with two digits; a place 10 read as place 1 followed by a 0 would
    // give a wrong list.
    std::vector<ShownText> many;
    QString manyEnglish;
    for (int i = 1; i <= 12; ++i) {
      many.push_back(ShownText::verbatim(QString::number(i)));
      manyEnglish += (i > 1 ? QStringLiteral(",") : QString()) + QString::number(i);
    }
    QTest::newRow("joined past nine parts")
        << ShownText::joined(many, QStringLiteral(",")) << manyEnglish << manyEnglish;
  }

  void rendersEachLanguage() {
    QFETCH(ShownText, text);
    QFETCH(QString, english);
    QFETCH(QString, translated);
    ReorderingCatalogue catalogue;
    // The text was made before the catalogue was installed, so the translation has to happen when
    // translated() is called. After the removal the same object gives English again, which shows
    // that no earlier rendering is kept. The catalogue is a local object and has to be removed
    // before it goes out of scope.
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    QCOMPARE(text.english(), english);
    QCOMPARE(text.translated(), translated);
    QVERIFY(QCoreApplication::removeTranslator(&catalogue));
    QCOMPARE(text.translated(), english);
  }

  void theSystemsReasonIsEnglishForTheJournal() {
    const ShownText reason = ShownText::systemError(ENOENT);
    QCOMPARE(reason.english(), QStringLiteral("No such file or directory"));
    // strerror words its answer in the language of the process's locale, so the translated side is
    // compared with strerror itself, while the English side is a fixed text.
    QCOMPARE(reason.translated(), QString::fromLocal8Bit(std::strerror(ENOENT)));
  }
};

QTEST_GUILESS_MAIN(ShownTextTest)
#include "test_shown_text.moc"
