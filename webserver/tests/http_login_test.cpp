/*
 * Checks password hashes, the text that lists the accounts, the HTTP Basic login and the lock-out
 * after repeated failures. The hash, text and throttle tests call the functions directly; the
 * login tests start a TestServer, install accounts through its handler's login object and compare
 * raw responses. The throttle tests pass in a clock that reads a local number, so time moves only
 * when the test changes it. Servers and throttles are locals of the tests, so no test sees the
 * failures counted by another.
 */
#include "webserver/login_throttle.h"
#include "webserver/password_hash.h"
#include "webserver/tests/test_client.h"
#include "webserver/web_accounts.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantelo;
using namespace vantelo::test;

namespace {

/// Cheap hashes: the cost is the entry's, and tests check many.
constexpr int kTestLogRounds = 10;

// The whole name:password pair is encoded as one, so a colon or a byte beyond ASCII needs no
// escaping. The line end is part of the result, which get() relies on.
QByteArray basic(const QByteArray& credentials) {
  return "Authorization: Basic " + credentials.toBase64() + "\r\n";
}

// The headers must be empty or whole lines ending in CR LF, since the last "\r\n" added here is
// the blank line that ends the request.
QByteArray get(quint16 port, const QByteArray& headers, const QByteArray& path = "/pic.jpg") {
  return fetch(port, "GET " + path + " HTTP/1.0\r\n" + headers + "\r\n");
}

// Without a CR LF, indexOf gives -1 and left() an empty array, so an empty response fails the
// comparison instead of passing for a status.
QByteArray statusOf(const QByteArray& response) {
  return response.left(response.indexOf("\r\n"));
}

} // namespace

// Accounts, HTTP Basic logins and the throttle on guessing, through real sockets on 127.0.0.1.
class HttpLoginTest : public QObject {
  Q_OBJECT

private slots:
  void hashesCheckOnlyTheirOwnPassword();
  // Qt Test pairs a test with the function of the same name plus _data and runs it once for each
  // row, so the two must be renamed together.
  void hashesOutsideTheBoundsAreRefused_data();
  void hashesOutsideTheBoundsAreRefused();
  void usersTextIsReadAndRewritten();
  void usersTextErrorsNameTheEntryNotTheHash_data();
  void usersTextErrorsNameTheEntryNotTheHash();
  void withoutAccountsNothingChanges();
  void everyPathNeedsTheLogin_data();
  void everyPathNeedsTheLogin();
  void guessingLocksTheAddressOut();
  void throttleForgetsAfterItsTimes();
  void throttleTableStaysBounded();

private:
  std::vector<WebAccount> accounts() const;
};

// Each call hashes both passwords anew. The second account has a name beyond ASCII and a colon in
// its password, so a login must be split at the first colon: j\xc3\xb6rg is the name and all after
// that colon the password.
std::vector<WebAccount> HttpLoginTest::accounts() const {
  return {{"ann", hashPassword("s3cret pass", kTestLogRounds)},
          {QByteArray("j\xc3\xb6rg"), hashPassword("\xc3\xa9t\xc3\xa9:colon", kTestLogRounds)}};
}

void HttpLoginTest::hashesCheckOnlyTheirOwnPassword() {
  const QByteArray hash = hashPassword("correct horse", kTestLogRounds);
  QVERIFY(hash.startsWith("$scrypt$ln=10,r=8,p=1$"));
  QVERIFY(!hash.contains("correct"));
  QVERIFY(passwordMatches("correct horse", hash));
  QVERIFY(!passwordMatches("correct hors", hash));
  QVERIFY(!passwordMatches("", hash));
  // Salted: the same password never gives the same entry.
  QVERIFY(hashPassword("correct horse", kTestLogRounds) != hash);
  // The default cost is ln=15. In scrypt that means 2^15 = 32768 rounds against 2^10 = 1024 in the
  // tests, 32 times the work.
  QVERIFY(hashPassword("x").startsWith("$scrypt$ln=15,r=8,p=1$"));
}

void HttpLoginTest::hashesOutsideTheBoundsAreRefused_data() {
  QTest::addColumn<QByteArray>("entry");
  // Filler of 16 and 32 bytes in unpadded base64, shared by the rows so that a scrypt row spoils
  // just the part it is named for.
  const QByteArray salt = QByteArray(16, 's').toBase64(QByteArray::OmitTrailingEquals);
  const QByteArray hash = QByteArray(32, 'h').toBase64(QByteArray::OmitTrailingEquals);
  // With r=8, scrypt at ln=30 would need 128 * 8 * 2^30 bytes, which is 1 TiB, so the entry has to
  // be refused by its parameters before hashing begins.
  QTest::newRow("rounds too many") << "$scrypt$ln=30,r=8,p=1$" + salt + '$' + hash;
  QTest::newRow("rounds too few") << "$scrypt$ln=4,r=8,p=1$" + salt + '$' + hash;
  QTest::newRow("block size 0") << "$scrypt$ln=10,r=0,p=1$" + salt + '$' + hash;
  QTest::newRow("parallelism huge") << "$scrypt$ln=10,r=8,p=99999$" + salt + '$' + hash;
  QTest::newRow("bad base64") << "$scrypt$ln=10,r=8,p=1$" + salt + "$!!!!";
  // Three base64 characters are well formed but carry just two bytes, so here the length is at
  // fault and not the encoding.
  QTest::newRow("short hash") << "$scrypt$ln=10,r=8,p=1$" + salt + "$aGk";
  QTest::newRow("other scheme") << "$argon2id$v=19$m=65536,t=3,p=4$" + salt + '$' + hash;
  QTest::newRow("a password in the clear") << QByteArray("hunter2");
}

void HttpLoginTest::hashesOutsideTheBoundsAreRefused() {
  QFETCH(QByteArray, entry);
  QVERIFY(!isPasswordHash(entry));
  // In the last row the entry equals the password tried, so this also shows that an entry is never
  // compared as plain text.
  QVERIFY(!passwordMatches("hunter2", entry));
}

void HttpLoginTest::usersTextIsReadAndRewritten() {
  const QByteArray a = hashPassword("a", kTestLogRounds);
  const QByteArray b = hashPassword("b", kTestLogRounds);
  // Blanks at both ends and a tab between the entries must not yield empty entries, hence exactly
  // two accounts below.
  const WebAccounts parsed = parseWebUsers(QString::fromUtf8("  ann:" + a + "\tbob:" + b + " "));
  QCOMPARE(parsed.error, QString());
  QCOMPARE(parsed.accounts.size(), std::size_t{2});
  QCOMPARE(parsed.accounts[1].name, QByteArray("bob"));
  QCOMPARE(parsed.accounts[1].hash, b);
  const QByteArray c = hashPassword("c", kTestLogRounds);
  // A known name keeps its place and gets the new hash, while the other entries stay as they were.
  QCOMPARE(withWebUser(QString::fromUtf8("ann:" + a + " bob:" + b), "ann", c),
           QString::fromUtf8("ann:" + c + " bob:" + b));
  QCOMPARE(withWebUser(QString(), "cy", c), QString::fromUtf8("cy:" + c));
  // Only the very name goes, not one it begins.
  QCOMPARE(withoutWebUser(QString::fromUtf8("anna:" + a + " ann:" + b + " cy:" + c), "ann"),
           QString::fromUtf8("anna:" + a + " cy:" + c));
  QCOMPARE(withoutWebUser(QString::fromUtf8("ann:" + a), "ann"), QString());
}

void HttpLoginTest::usersTextErrorsNameTheEntryNotTheHash_data() {
  QTest::addColumn<QString>("users");
  QTest::addColumn<QString>("error");
  QTest::newRow("clear password") << "ann:hunter2"
                                  << "Users: the user ann has no password hash this station can "
                                     "check; set it with vantelo --set-web-password ann.";
  // Without a name to report, the message gives the entry's place, counted from 1.
  QTest::newRow("no colon") << "ann"
                            << "Users: entry 1 is not name:hash.";
  QTest::newRow("no name") << ":x"
                           << "Users: entry 1 is not name:hash.";
  const QString hash = QString::fromLatin1(hashPassword("a", kTestLogRounds));
  QTest::newRow("twice") << "ann:" + hash + " ann:" + hash << "Users: the user ann is named twice.";
}

void HttpLoginTest::usersTextErrorsNameTheEntryNotTheHash() {
  QFETCH(QString, users);
  QFETCH(QString, error);
  const WebAccounts parsed = parseWebUsers(users);
  QCOMPARE(parsed.error, error);
  // One bad entry empties the whole result. In the row "twice" the first entry is fine by itself,
  // yet no account is returned.
  QVERIFY(parsed.accounts.empty());
  QVERIFY(!parsed.error.contains(QLatin1String("hunter2")));
}

void HttpLoginTest::withoutAccountsNothingChanges() {
  TestServer server;
  writeFile(server.path("pic.jpg"), "picture");
  // No accounts were set, so even a wrong login is ignored and the file goes out.
  QCOMPARE(datesMasked(get(server.port, basic("ann:wrong"))), fileOk("image/jpeg", "picture"));
}

void HttpLoginTest::everyPathNeedsTheLogin_data() {
  QTest::addColumn<QByteArray>("headers");
  QTest::addColumn<QByteArray>("status");
  QTest::newRow("none") << QByteArray() << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("right") << basic("ann:s3cret pass") << QByteArray("HTTP/1.0 200 OK");
  QTest::newRow("right, UTF-8 with a colon")
      << basic("j\xc3\xb6rg:\xc3\xa9t\xc3\xa9:colon") << QByteArray("HTTP/1.0 200 OK");
  // Written by hand because basic() fixes the spelling; the header name and the scheme match in
  // any case, the encoded part stays as it is.
  QTest::newRow("scheme in capitals")
      << "AUTHORIZATION: BASIC " + QByteArray("ann:s3cret pass").toBase64() + "\r\n"
      << QByteArray("HTTP/1.0 200 OK");
  QTest::newRow("wrong password") << basic("ann:s3cret") << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("another's password")
      << basic("ann:\xc3\xa9t\xc3\xa9:colon") << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("unknown name") << basic("bob:s3cret pass")
                                << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("empty name") << basic(":s3cret pass") << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("empty password") << basic("ann:") << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("malformed base64")
      << QByteArray("Authorization: Basic ***\r\n") << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("other scheme") << QByteArray("Authorization: Bearer abc\r\n")
                                << QByteArray("HTTP/1.0 401 Unauthorized");
  QTest::newRow("longer than a line") << "Authorization: Basic " + QByteArray(9000, 'A') + "\r\n"
                                      << QByteArray("HTTP/1.0 401 Unauthorized");
}

void HttpLoginTest::everyPathNeedsTheLogin() {
  QFETCH(QByteArray, headers);
  QFETCH(QByteArray, status);
  TestServer server;
  server.handler.login().setAccounts(accounts());
  writeFile(server.path("pic.jpg"), "picture");
  writeFile(server.path("dir/a.txt"), "a");
  // A file, two indexes, a directory that redirects and a missing name. The same 401 for each
  // tells a client without a login nothing about what exists.
  for (const QByteArray path : {"/pic.jpg", "/", "/dir/", "/dir", "/missing"}) {
    const QByteArray response = get(server.port, headers, path);
    if (status.contains("401")) {
      QCOMPARE(statusOf(response), status);
      QVERIFY(response.contains(
          "\r\nWWW-Authenticate: Basic realm=\"Vantelo\", charset=\"UTF-8\"\r\n"));
      QVERIFY(!response.contains("picture"));
    } else {
      QVERIFY(!response.startsWith("HTTP/1.0 401"));
    }
  }
  if (!status.contains("401")) {
    // The loop merely rules out a 401, since the paths end in different statuses; this compares
    // one whole response.
    QCOMPARE(datesMasked(get(server.port, headers)), fileOk("image/jpeg", "picture"));
  }
}

void HttpLoginTest::guessingLocksTheAddressOut() {
  TestServer server;
  server.handler.login().setAccounts(accounts());
  writeFile(server.path("pic.jpg"), "picture");
  // Watching starts before the first request, so the exact count below also proves that the
  // request without credentials raised no failure.
  QSignalSpy failures(&server.handler.login(), &WebLogin::loginFailed);
  // Asking without credentials is no guess.
  QCOMPARE(statusOf(get(server.port, {})), QByteArray("HTTP/1.0 401 Unauthorized"));
  for (int guess = 0; guess < LoginThrottle::kFailuresBeforeLockOut; ++guess) {
    QCOMPARE(statusOf(get(server.port, basic("ann:guess" + QByteArray::number(guess)))),
             QByteArray("HTTP/1.0 401 Unauthorized"));
  }
  QCOMPARE(failures.size(), LoginThrottle::kFailuresBeforeLockOut);
  QCOMPARE(failures.back().at(0).toString(), QStringLiteral("127.0.0.1"));
  // The second argument is true for the failure that reaches the limit.
  QCOMPARE(failures.back().at(1).toBool(), true);
  // Locked out: not even the right password is looked at.
  const QByteArray locked = get(server.port, basic("ann:s3cret pass"));
  QCOMPARE(statusOf(locked), QByteArray("HTTP/1.0 429 Too Many Requests"));
  QVERIFY(locked.contains("\r\nRetry-After: 60\r\n"));
  QCOMPARE(failures.size(), LoginThrottle::kFailuresBeforeLockOut);
}

void HttpLoginTest::throttleForgetsAfterItsTimes() {
  qint64 now = 0;
  // The lambda refers to the local number, which is declared first and so outlives the throttle.
  LoginThrottle throttle([&now] { return now; });
  const QString address = QStringLiteral("192.0.2.1");
  for (int i = 0; i < LoginThrottle::kFailuresBeforeLockOut - 1; ++i) {
    QVERIFY(throttle.mayTry(address));
    throttle.checkStarted(address);
    // An attempt is a checkStarted() followed by decided(), whose true argument reports a failure.
    // The result is true just for the failure that begins a lock-out, and these stay one short of
    // it.
    QVERIFY(!throttle.decided(address, true));
  }
  // Failures older than the window no longer count.
  now += LoginThrottle::kFailureWindow.count();
  // At exactly the window's length the old failures are gone. Were they still counted, this one
  // would reach the limit.
  throttle.checkStarted(address);
  QVERIFY(!throttle.decided(address, true));
  // Checks under way count: five at once are all a client gets.
  for (int i = 0; i < LoginThrottle::kFailuresBeforeLockOut - 1; ++i) {
    QVERIFY(throttle.mayTry(address));
    throttle.checkStarted(address);
  }
  // One failure stands and the checks under way make up the rest: with a limit of five, 1 + 4 = 5,
  // so nobody may start another.
  QVERIFY(!throttle.mayTry(address));
  // These bring the count to one below the limit, 1 + 3 = 4 of five; the failure after them begins
  // the lock-out.
  for (int i = 0; i < LoginThrottle::kFailuresBeforeLockOut - 2; ++i) {
    QVERIFY(!throttle.decided(address, true));
  }
  QVERIFY(throttle.decided(address, true));
  // One tick before the end the address is still locked, and at the full time it is free. Another
  // address is not affected.
  now += LoginThrottle::kLockOut.count() - 1;
  QVERIFY(!throttle.mayTry(address));
  QVERIFY(throttle.mayTry(QStringLiteral("192.0.2.2")));
  now += 1;
  QVERIFY(throttle.mayTry(address));
}

void HttpLoginTest::throttleTableStaysBounded() {
  qint64 now = 0;
  LoginThrottle throttle([&now] { return now; });
  const QString locked = QStringLiteral("198.51.100.7");
  for (int i = 0; i < LoginThrottle::kFailuresBeforeLockOut; ++i) {
    throttle.checkStarted(locked);
    static_cast<void>(throttle.decided(locked, true));
  }
  // A flood of addresses, each with one failure, fills the table many times over: the lock-out
  // survives it, since records that lock nobody out go first.
  now = 1;
  for (qsizetype i = 0; i < 3 * LoginThrottle::kMostAddresses; ++i) {
    // Spreads the counter over three address bytes, so no address repeats: 70000 gives 70000 >> 16
    // = 1, 273 & 255 = 17 and 70000 & 255 = 112, thus 10.1.17.112.
    const QString address =
        QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255);
    throttle.checkStarted(address);
    static_cast<void>(throttle.decided(address, true));
    // Each record is newer than the lock-out from time 0, so dropping simply the oldest would lose
    // it. The flood's ticks must add up to less than the lock-out, or the next check fails.
    now += 1;
  }
  QVERIFY(!throttle.mayTry(locked));
  // The first address of the flood has a single failure, so it may try whether its record was kept
  // or dropped.
  QVERIFY(throttle.mayTry(QStringLiteral("10.0.0.0")));
}

// The test class is declared in this source, so moc's output is included after it. The main
// function made here runs the tests without a display.
QTEST_GUILESS_MAIN(HttpLoginTest)
#include "http_login_test.moc"
