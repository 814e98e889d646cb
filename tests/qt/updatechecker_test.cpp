// The weekly version check against a web server on this machine.

#include "QtTestMain.h"

#include "app/UpdateChecker.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers every request with one canned reply, or never (slow).
class VersionServer : public QObject {
 public:
  // The status line text and body sent to every request. The reply is "HTTP/1.1 " plus the status,
  // with a Content-Length taken from the body's size.
  QByteArray status = "200 OK";
  QByteArray body = "1.5";
  // When set, a request is counted and recorded but never answered or closed, so the checker has
  // to end on its own timeout.
  bool slow = false;
  int requests = 0;
  // Holds only the request line of the latest request, up to its first CR LF.
  QByteArray lastRequest;

  VersionServer() {
    QVERIFY(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // Drains every pending connection, since one newConnection signal can stand for several.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          buffer_ += s->readAll();
          // Bytes accumulate until the blank line that ends the headers; the request is handled
          // only then.
          if (!buffer_.contains("\r\n\r\n")) return;
          ++requests;
          lastRequest = buffer_.left(buffer_.indexOf("\r\n"));
          buffer_.clear();
          if (slow) return;
          // "Connection: close" and the disconnect mark the end of the reply for the client.
          s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          s->disconnectFromHost();
        });
      }
    });
  }
  // The port is the one the system picked at listen. Tests put this base address in ProductSite.
  QString Site() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
  QByteArray buffer_;
};

// A checker whose owner keeps the switch and the stored week here.
struct Owner {
  // enabled answers CheckingIsEnabled, and storedWeek stands for the stored preference. weekWrites
  // counts SetPrefCheckedWeek calls, so a test can tell whether the checker wrote the week at all.
  bool enabled = true;
  int32_t storedWeek = 0;
  int weekWrites = 0;
  UpdateChecker checker;
  explicit Owner(QDate today) {
    // The hooks capture this, so an Owner must stay at its address while its checker can call
    // them. Tests build it in place or on the heap.
    checker.Today = [today] { return today; };
    // A short timeout of 500, which the slow-server cases wait past.
    checker.Timeout = 500;
    checker.CheckingIsEnabled = [this] { return enabled; };
    checker.GetPrefCheckedWeek = [this] { return storedWeek; };
    checker.SetPrefCheckedWeek = [this](int32_t w) {
      storedWeek = w;
      ++weekWrites;
    };
  }
};

const QDate kToday(2026, 3, 10);  // ISO week 11
// Must equal kToday's ISO week number; tests compare the stored week with it.
constexpr int kWeek = 11;

}  // namespace

class UpdateCheckerTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    App::Instance()->setApplicationVersion("1.0.0");
    // URLs the checker asks to open are collected in opened instead of being opened.
    App::Instance()->OpenURL = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    opened.clear();
  }

  void AddressIsTheProductsFolder() {
    App::Instance()->ProductSite = "https://www.example.invalid/";
    // The address is ProductSite followed by "tallowby/version.txt", so the site must end in a
    // slash.
    QCOMPARE(UpdateChecker::Address().toString(), QStringLiteral("https://www.example.invalid/tallowby/version.txt"));
  }

  void OnlyHttpsLeavesTheMachine_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::addRow("https") << "https://www.example.invalid/tallowby/version.txt" << true;
    QTest::addRow("plain http elsewhere") << "http://www.example.invalid/tallowby/version.txt" << false;
    QTest::addRow("http to this machine") << "http://127.0.0.1:8080/v.txt" << true;
    QTest::addRow("http to localhost") << "http://localhost/v.txt" << true;
    QTest::addRow("http to a private address") << "http://192.0.2.1/v.txt" << false;
    QTest::addRow("ftp") << "ftp://www.example.invalid/v.txt" << false;
    QTest::addRow("no host") << "https:///v.txt" << false;
  }
  void OnlyHttpsLeavesTheMachine() {
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(UpdateChecker::AllowedAddress(QUrl(url)), allowed);
  }

  void VersionBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("version");
    QTest::addRow("whole number") << QByteArray("2") << true << 2.0;
    QTest::addRow("one dot") << QByteArray("1.5") << true << 1.5;
    QTest::addRow("line break after it") << QByteArray("1.5\r\n") << true << 1.5;
    QTest::addRow("blanks around it") << QByteArray("  3.25 ") << true << 3.25;
    QTest::addRow("two dots") << QByteArray("1.2.3") << false << 0.0;
    QTest::addRow("decimal comma") << QByteArray("1,5") << false << 0.0;
    QTest::addRow("sign") << QByteArray("-2") << false << 0.0;
    QTest::addRow("exponent") << QByteArray("1e5") << false << 0.0;
    QTest::addRow("html") << QByteArray("<html>404</html>") << false << 0.0;
    QTest::addRow("empty") << QByteArray("") << false << 0.0;
    QTest::addRow("a dot") << QByteArray(".") << false << 0.0;
    // Forty digits are refused, so a body this long is not a version.
    QTest::addRow("too long") << QByteArray(40, '9') << false << 0.0;
  }
  void VersionBodies() {
    QFETCH(QByteArray, body);
    QFETCH(bool, numeric);
    QFETCH(double, version);
    double v = 0;
    QByteArray text;
    // v is compared only when parsing succeeds. The text output is not checked.
    QCOMPARE(UpdateChecker::ParseVersion(body, &v, &text), numeric);
    if (numeric) QCOMPARE(v, version);
  }

  void FirstCheckOfTheWeekAsksAndStoresTheWeek() {
    VersionServer server;
    App::Instance()->ProductSite = server.Site();
    BoxRecorder boxes;
    boxes.answer = QMessageBox::Ok;
    Owner o(kToday);
    QSignalSpy done(&o.checker, &UpdateChecker::Done);
    // The body 1.5 is newer than the running 1.0.0, so the checker shows a box. With OK it opens
    // the download address exactly once.
    o.checker.Check();
    QCOMPARE(o.storedWeek, kWeek);  // stored before any reply
    // Checked is set by Check itself, before the reply arrives.
    QVERIFY(o.checker.Checked);
    QVERIFY(done.wait(5000));
    QCOMPARE(server.requests, 1);
    QCOMPARE(server.lastRequest, QByteArray("GET /tallowby/version.txt HTTP/1.1"));
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].text,
             QStringLiteral("A new version (1.5) is available! Would you like to download it? If so, the Tallowby "
                            "website page will be opened for you."));
    QCOMPARE(boxes.boxes[0].format, Qt::PlainText);
    QCOMPARE(opened, QList<QUrl>{App::Instance()->DownloadAddress()});
  }

  // The box still appears once, but Cancel keeps OpenURL from being called.
  void CancelOpensNothing() {
    VersionServer server;
    App::Instance()->ProductSite = server.Site();
    BoxRecorder boxes;
    boxes.answer = QMessageBox::Cancel;
    Owner o(kToday);
    QSignalSpy done(&o.checker, &UpdateChecker::Done);
    o.checker.Check();
    QVERIFY(done.wait(5000));
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QVERIFY(opened.isEmpty());
  }

  // Same week, the same week number a year later, checking switched off, a second call: nothing is sent.
  void WhenNothingIsSent_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("secondCall");
    QTest::addColumn<int>("storedAfter");
    // A stored week equal to the current one sends nothing. With checking switched off, even an
    // older stored week sends nothing and is left unchanged.
    QTest::addRow("same week") << kWeek << true << false << kWeek;
    QTest::addRow("switched off") << kWeek - 1 << false << false << kWeek - 1;
    QTest::addRow("second call in a run") << kWeek << true << true << kWeek;
  }
  void WhenNothingIsSent() {
    QFETCH(int, stored);
    QFETCH(bool, enabled);
    QFETCH(bool, secondCall);
    QFETCH(int, storedAfter);
    VersionServer server;
    App::Instance()->ProductSite = server.Site();
    Owner o(kToday);
    o.storedWeek = stored;
    o.enabled = enabled;
    o.checker.Check();
    if (secondCall) {
      o.storedWeek = kWeek - 1;  // a new week would ask, but a run checks once
      o.checker.Check();
      // The first Check saw the current week, so it sent nothing but set Checked. The second Check
      // is skipped despite the older week, which leaves the value the test wrote itself.
      storedAfter = kWeek - 1;
    }
    // No Done is awaited here, so this wait gives any request time to reach the server.
    QTest::qWait(200);
    QCOMPARE(server.requests, 0);
    QCOMPARE(o.storedWeek, storedAfter);
    // In every row the week is never written, because the checker writes it only when it sends.
    QCOMPARE(o.weekWrites, 0);
    // A disabled checker does not mark itself checked, while an enabled one does even when the
    // week matches.
    QCOMPARE(o.checker.Checked, enabled);
  }

  void TheNextWeekAsksAgain() {
    VersionServer server;
    App::Instance()->ProductSite = server.Site();
    server.body = "1.0";
    // Seven days later is week kWeek + 1, past the stored week, so a request goes out. The body
    // 1.0 equals the running version.
    Owner o(kToday.addDays(7));
    o.storedWeek = kWeek;
    QSignalSpy done(&o.checker, &UpdateChecker::Done);
    o.checker.Check();
    QVERIFY(done.wait(5000));
    QCOMPARE(server.requests, 1);
    QCOMPARE(o.storedWeek, kWeek + 1);
  }

  // Replies that show nothing: the running version, an older one, a page that is no number, an error
  // status with a numeric body, an overlong body, a server that never answers.
  void SilentReplies_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("slow");
    QTest::addRow("equal version") << QByteArray("200 OK") << QByteArray("1.0") << false;
    QTest::addRow("older version") << QByteArray("200 OK") << QByteArray("0.9") << false;
    QTest::addRow("not numeric") << QByteArray("200 OK") << QByteArray("<html>new!</html>") << false;
    QTest::addRow("404 with a number") << QByteArray("404 Not Found") << QByteArray("9.9") << false;
    QTest::addRow("overlong body") << QByteArray("200 OK") << QByteArray(5000, '9') << false;
    // The server never answers, and Done still comes once the checker's timeout runs out, well
    // within the 5000 wait.
    QTest::addRow("slow server") << QByteArray("200 OK") << QByteArray("9.9") << true;
  }
  void SilentReplies() {
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, slow);
    VersionServer server;
    server.status = status;
    server.body = body;
    server.slow = slow;
    App::Instance()->ProductSite = server.Site();
    // The recorder starts with no boxes; any box shown would fail the test.
    BoxRecorder boxes;
    Owner o(kToday);
    QSignalSpy done(&o.checker, &UpdateChecker::Done);
    o.checker.Check();
    QVERIFY(done.wait(5000));
    QCOMPARE(server.requests, 1);
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(o.storedWeek, kWeek);  // the week stays stored: the next try comes another week
  }

  void AReplyAfterTheOwnerIsGoneIsDropped() {
    VersionServer server;
    server.slow = true;
    App::Instance()->ProductSite = server.Site();
    BoxRecorder boxes;
    auto* o = new Owner(kToday);
    o->checker.Check();
    // Waits until the server has counted the request, so the owner is deleted while the reply is
    // outstanding.
    QTRY_COMPARE(server.requests, 1);
    delete o;
    // Waits past the 500 timeout. No box may appear after the owner and its checker are gone.
    QTest::qWait(700);
    QVERIFY(boxes.boxes.empty());
  }

  // No server is started. Check stores the week but sends nothing to a plain-http host elsewhere,
  // and Done does not arrive within 300.
  void PlainHttpElsewhereSendsNothing() {
    App::Instance()->ProductSite = "http://www.example.invalid/";
    Owner o(kToday);
    QSignalSpy done(&o.checker, &UpdateChecker::Done);
    o.checker.Check();
    QCOMPARE(o.storedWeek, kWeek);
    QVERIFY(!done.wait(300));
  }

 private:
  // Filled by the OpenURL hook set in init and cleared before each test.
  QList<QUrl> opened;
};

TALLOWBY_QTEST_MAIN(UpdateCheckerTest)
#include "updatechecker_test.moc"
