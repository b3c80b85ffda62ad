// Films over the web server: the Range header's forms judged against a length; a server that
// answers the first, a middle, the last bytes, a suffix, a range beyond the end and several
// ranges, on a file of several chunks and on a file that changes between requests; and the
// index that shows films with their size.
#include "webserver/byte_ranges.h"

#include "test_client.h"

#include <QtTest>

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Rows below spell out offsets that depend on this length: 99990 is ten bytes before the end and
// 100000 the first byte past it. Change them together.
constexpr qint64 kLength = 100000; // more than six chunks of the file body

QByteArray rangeRequest(const QByteArray& method, const QByteArray& range) {
  return method + " /film.mp4 HTTP/1.0\r\nHost: a\r\nRange: " + range + "\r\n\r\n";
}

// `last` is inclusive, as in the header itself, so bytes 0 to 99 give a Content-Length of 100. The
// dates are placeholders because replies are compared after `datesMasked`.
QByteArray partHead(qint64 first, qint64 last, qint64 length) {
  return "HTTP/1.0 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
         "Content-Range: bytes " +
         QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
         QByteArray::number(length) +
         "\r\nContent-Length: " + QByteArray::number(last - first + 1) +
         "\r\nLast-Modified: <date>\r\nDate: <date>\r\n\r\n";
}

// With no part to name, Content-Range carries `*` and the current length. Replies are compared
// whole, so one more header in the server's answer would fail the test.
QByteArray notSatisfiable(qint64 length) {
  return "HTTP/1.0 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
         QByteArray::number(length) +
         "\r\n\r\nServer Error: The range lies beyond the end of the file.\r\n";
}

const QByteArray kWholeHead = fileHead("video/mp4", kLength);

} // namespace

// Lets the enum travel in a test data column; the macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ByteRange::Kind)

class ByteRangesTest : public QObject {
  Q_OBJECT

private slots:
  void rangesOfALength_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<ByteRange::Kind>("kind");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("count");
    using K = ByteRange::Kind;
    // `first` and `count` stay 0 for kinds other than Part, where the test does not look at them.
    const auto row = [](const char* name, const char* header, qint64 length, K kind,
                        qint64 first = 0, qint64 count = 0) {
      QTest::newRow(name) << QByteArray(header) << length << kind << first << count;
    };
    row("none", "", 100, K::Whole);
    row("first bytes", "bytes=0-9", 100, K::Part, 0, 10);
    row("blanks around and a capital", "  Bytes=10-19 ", 100, K::Part, 10, 10);
    // The last byte is cut to 99, which leaves 99 - 90 + 1 = 10 bytes.
    row("last beyond the end", "bytes=90-1000", 100, K::Part, 90, 10);
    row("from a byte on", "bytes=40-", 100, K::Part, 40, 60);
    // A suffix counts from the end: 100 - 30 = 70 is its first byte.
    row("suffix", "bytes=-30", 100, K::Part, 70, 30);
    row("suffix longer than the file", "bytes=-300", 100, K::Part, 0, 100);
    // The number does not fit 64 bits, yet it has to count as very large and not as malformed:
    // bytes 5 to 99 remain, 95 of them.
    row("huge last", "bytes=5-99999999999999999999999", 100, K::Part, 5, 95);
    // Offsets run from 0 to 99, so 100 is the first one that cannot be served.
    row("first at the end", "bytes=100-", 100, K::Unsatisfiable);
    row("huge first", "bytes=99999999999999999999999-", 100, K::Unsatisfiable);
    row("empty suffix", "bytes=-0", 100, K::Unsatisfiable);
    row("empty file", "bytes=0-", 0, K::Unsatisfiable);
    row("suffix of an empty file", "bytes=-5", 0, K::Unsatisfiable);
    // From here on the header is one the server does not serve in part; it is then ignored and the
    // whole file is due, not an error.
    row("several", "bytes=0-1,5-6", 100, K::Whole);
    row("backwards", "bytes=9-2", 100, K::Whole);
    row("other unit", "items=0-1", 100, K::Whole);
    row("no dash", "bytes=5", 100, K::Whole);
    row("negative first", "bytes=-5-9", 100, K::Whole);
    row("letters", "bytes=a-b", 100, K::Whole);
  }
  void rangesOfALength() {
    QFETCH(QByteArray, header);
    QFETCH(qint64, length);
    QFETCH(ByteRange::Kind, kind);
    QFETCH(qint64, first);
    QFETCH(qint64, count);
    const ByteRange range = ByteRangeOf(header, length);
    QCOMPARE(range.kind, kind);
    if (kind == ByteRange::Kind::Part) {
      QCOMPARE(range.first, first);
      QCOMPARE(range.count, count);
    }
  }

  void serverAnswersParts_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");
    // Has to be the same bytes `serverAnswersParts` writes to the file, since the expected bodies
    // are cut from it.
    const QByteArray film = patternBytes(kLength);
    const auto part = [&film](qint64 first, qint64 last) {
      return partHead(first, last, kLength) + film.mid(first, last - first + 1);
    };
    QTest::newRow("first") << rangeRequest("GET", "bytes=0-99") << part(0, 99);
    // A range that covers the whole file is still answered as a part, with 206.
    QTest::newRow("what a browser asks first")
        << rangeRequest("GET", "bytes=0-") << part(0, kLength - 1);
    QTest::newRow("middle, across chunks")
        << rangeRequest("GET", "bytes=16000-50000") << part(16000, 50000);
    QTest::newRow("last") << rangeRequest("GET", "bytes=99990-") << part(99990, kLength - 1);
    QTest::newRow("suffix") << rangeRequest("GET", "bytes=-500")
                            << part(kLength - 500, kLength - 1);
    QTest::newRow("beyond the end")
        << rangeRequest("GET", "bytes=100000-") << notSatisfiable(kLength);
    QTest::newRow("several: the whole file")
        << rangeRequest("GET", "bytes=0-1,9-10") << kWholeHead + film;
    // HEAD announces the part's 10 bytes in Content-Length but sends no body.
    QTest::newRow("head of a part")
        << rangeRequest("HEAD", "bytes=10-19") << partHead(10, 19, kLength);
  }
  void serverAnswersParts() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    // Written anew for each row, because the server's files outlive a test function and another
    // one leaves a shorter film under this name.
    writeFile(server_.path("film.mp4"), patternBytes(kLength));
    QCOMPARE(datesMasked(fetch(server_.port, request)), expected);
  }

  void fileThatChangesIsJudgedAsItIsNow() {
    // The first request lets the server see the long film; without it, a length or content kept
    // from an earlier request would go unnoticed.
    writeFile(server_.path("film.mp4"), patternBytes(kLength));
    QCOMPARE(datesMasked(fetch(server_.port, rangeRequest("GET", "bytes=0-9"))),
             partHead(0, 9, kLength) + patternBytes(10));
    // The film is made again, shorter: a part past its new end is beyond it, a part within it
    // has the new bytes and the new length.
    const QByteArray shorter(5000, 'n');
    writeFile(server_.path("film.mp4"), shorter);
    QCOMPARE(datesMasked(fetch(server_.port, rangeRequest("GET", "bytes=90000-"))),
             notSatisfiable(5000));
    QCOMPARE(datesMasked(fetch(server_.port, rangeRequest("GET", "bytes=4990-"))),
             partHead(4990, 4999, 5000) + shorter.right(10));
  }

  void filmsAreListedWithTheirSize() {
    writeFile(server_.path("films/2026-03-14.mp4"), QByteArray(1'500'000, 'f'));
    writeFile(server_.path("films/120000.jpg"), "picture");
    const QByteArray index = fetch(server_.port, "GET /films/ HTTP/1.0\r\n\r\n");
    // Every file has its size in the index's size column, a film's in bytes like the rest.
    QVERIFY2(index.contains("    <a href=\"2026-03-14.mp4\">2026-03-14.mp4</a>  1500000  "),
             index.constData());
    // Sizes are aligned on the right: 14 characters of name, 2 blanks and 7 digits end in the same
    // column as 10, 12 and 1.
    QVERIFY2(index.contains("    <a href=\"120000.jpg\">120000.jpg</a>            7  "),
             index.constData());
  }

private:
  // One server for all test functions and rows, so a file written by one is still there for the
  // next.
  TestServer server_;
};

QTEST_GUILESS_MAIN(ByteRangesTest)
#include "byte_ranges_test.moc"
