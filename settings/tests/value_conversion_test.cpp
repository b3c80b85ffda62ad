/*
 * Runs the text conversions against tables of input and expected result. Each slot ending in _data
 * fills the rows for the slot of the same base name, which Qt Test then calls once per row. An
 * empty optional in the expected column means that the text must be refused. No state passes from
 * one row to the next.
 */
#include "settings/value_conversion.h"

#include <QTest>

#include <optional>

using vantelo::TextToBoolean;
using vantelo::TextToInt16;
using vantelo::TextToInt32;

// QFETCH and addColumn need the column type known to Qt's meta-type system, so each optional used
// as a column is declared here.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<int16_t>)
Q_DECLARE_METATYPE(std::optional<int32_t>)

class ValueConversionTest : public QObject {
  Q_OBJECT

private slots:
  void boolean_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("expected");
    QTest::newRow("True") << "True" << std::optional<bool>(true);
    QTest::newRow("true") << "true" << std::optional<bool>(true);
    QTest::newRow("TRUE") << "TRUE" << std::optional<bool>(true);
    QTest::newRow("fALSE") << "fALSE" << std::optional<bool>(false);
    // Not a word, so it is read as a number; being nonzero is enough, it need not be 1.
    QTest::newRow("2 is True") << "2" << std::optional<bool>(true);
    QTest::newRow("-1 is True") << "-1" << std::optional<bool>(true);
    QTest::newRow("0 is False") << "0" << std::optional<bool>(false);
    // Guards against rounding before the comparison with zero: 0.25 would round to 0 and come out
    // as false.
    QTest::newRow("0.25 is a number") << "0.25" << std::optional<bool>(true);
    QTest::newRow("blanks around") << " 1 " << std::optional<bool>(true);
    QTest::newRow("empty") << "" << std::optional<bool>();
    QTest::newRow("word") << "yes" << std::optional<bool>();
  }
  void boolean() {
    QFETCH(QString, text);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(TextToBoolean(text), expected);
  }

  void int16_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int16_t>>("expected");
    // A row's values must have exactly the column's type, so the int literals are cast and wrapped
    // here.
    auto value = [](int v) { return std::optional<int16_t>(static_cast<int16_t>(v)); };
    QTest::newRow("plain") << "32000" << value(32000);
    QTest::newRow("negative") << "-5" << value(-5);
    QTest::newRow("lowest") << "-32768" << value(-32768);
    QTest::newRow("blanks around") << "  12 " << value(12);
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves away from zero
    // would give 3 here.
    QTest::newRow("half to even down") << "2.5" << value(2);
    QTest::newRow("half to even up") << "3.5" << value(4);
    QTest::newRow("negative half") << "-2.5" << value(-2);
    QTest::newRow("fraction") << "7.6" << value(8);
    QTest::newRow("exponent") << "1e3" << value(1000);
    // The range applies to the rounded value: 32767.5 ties to the even 32768, one above the
    // highest int16_t.
    QTest::newRow("rounds out of range") << "32767.5" << std::optional<int16_t>();
    QTest::newRow("too large") << "40000" << std::optional<int16_t>();
    QTest::newRow("too small") << "-32769" << std::optional<int16_t>();
    QTest::newRow("word") << "abc" << std::optional<int16_t>();
    QTest::newRow("trailing text") << "12abc" << std::optional<int16_t>();
    QTest::newRow("blank inside") << "1 2" << std::optional<int16_t>();
    QTest::newRow("empty") << "" << std::optional<int16_t>();
    // Well formed as a decimal number, but too large for a double, so it is refused before any
    // rounding.
    QTest::newRow("infinite") << "1e999" << std::optional<int16_t>();
  }
  void int16() {
    QFETCH(QString, text);
    QFETCH(std::optional<int16_t>, expected);
    QCOMPARE(TextToInt16(text), expected);
  }

  void int32_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int32_t>>("expected");
    QTest::newRow("beyond 16 bits") << "70000" << std::optional<int32_t>(70000);
    QTest::newRow("highest") << "2147483647" << std::optional<int32_t>(2147483647);
    QTest::newRow("too large") << "2147483648" << std::optional<int32_t>();
  }
  void int32() {
    QFETCH(QString, text);
    QFETCH(std::optional<int32_t>, expected);
    QCOMPARE(TextToInt32(text), expected);
  }

  void trimBlanksRemovesOnlySpaces() {
    // The tab ends the trimming from the right: the space after it goes, the one between b and the
    // tab would stay if there were no tab to remove.
    QCOMPARE(vantelo::TrimBlanks(QStringLiteral("  a b \t ")), QStringLiteral("a b \t"));
    QCOMPARE(vantelo::TrimBlanks(QStringLiteral("   ")), QString());
  }
};

QTEST_GUILESS_MAIN(ValueConversionTest)
#include "value_conversion_test.moc"
