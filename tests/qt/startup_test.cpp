// Start-up before the event loop: an exception in one of its steps goes to the unhandled-exception question,
// and the answer decides whether the program goes on.

#include "QtTestMain.h"

#include "../platform/support/TempFolder.h"
#include "app/WinSplash.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/WindowList.h"
#include "xml/TinyPrefs.h"

#include <QFile>

#include <stdexcept>
#include <string>

namespace {

// The recorder, with one note or one feedback line that throws instead of showing.
struct ThrowingRecorder : BoxRecorder {
  int throwOnNote = 0;
  int throwOnLog = 0;
  void ShowNote(std::string_view text, NoteIcon icon) override {
    if (throwOnNote > 0 && --throwOnNote == 0) throw std::runtime_error("no note today");
    BoxRecorder::ShowNote(text, icon);
  }
  void LogProblem(std::string_view line) override {
    if (throwOnLog > 0 && --throwOnLog == 0) throw std::runtime_error("no feedback today");
    BoxRecorder::LogProblem(line);
  }
};

void WritePreferencesFile(const char* name, const QByteArray& bytes) {
  QFile f(QString::fromStdString(SpecialFolder::Preferences().Child(name).Path()));
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

bool HomeWindowShown() {
  for (QWidget* w : WindowList::FrontToBack()) {
    if (qobject_cast<WinSplash*>(w) != nullptr && w->isVisible()) return true;
  }
  return false;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    App::Instance()->ProductSite = QStringLiteral("https://127.0.0.1:9/");  // the version check stays here
    SpecialFolder::OverrideApplicationFolder(app_.Path());
  }
  void init() {
    App* app = App::Instance();
    app->Prefs.reset();
    app->CheckedWeek = 0;
    // The version check is off, so the week stays as read.
    WritePreferencesFile("Wobbin.prf", "\r\r17\rno");
  }
  void cleanup() {
    DeleteWindows();
    BetterEncodingStuff::Release();
  }

  // A damaged preferences file is set aside and named in the feedback window; here naming it throws.
  void AnExceptionOpeningThePreferencesIsAsked_data() {
    QTest::addColumn<bool>("carryOn");
    QTest::addRow("OK: the other steps run") << true;
    QTest::addRow("Cancel: start-up ends") << false;
  }
  void AnExceptionOpeningThePreferencesIsAsked() {
    QFETCH(bool, carryOn);
    WritePreferencesFile("Tallowby.xml", "<winfiles_types>\n<![CDATA[txt;html]]>\n");
    ThrowingRecorder boxes;
    boxes.throwOnLog = 1;
    boxes.answer = carryOn ? QMessageBox::Ok : QMessageBox::Cancel;
    App* app = App::Instance();

    QCOMPARE(app->Event_Open(), carryOn);
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QVERIFY2(boxes.boxes[0].text.startsWith(
                 "std::runtime_error found. Try to continue despite the error?\n\nno feedback today"),
             qPrintable(boxes.boxes[0].text));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(boxes.beeps, 1);
    QVERIFY(app->Prefs == nullptr);
    // With OK the plain-text preferences are read and the home window opens; with Cancel nothing after the
    // failed step runs.
    QCOMPARE(app->CheckedWeek, carryOn ? 17 : 0);
    QCOMPARE(HomeWindowShown(), carryOn);
  }

  // The home window's opening readies the settings window, which reports an unreadable custom encoding in a
  // box; here the box throws. Even with OK the program cannot go on without its home window.
  void WithoutItsHomeWindowTheProgramEnds_data() {
    QTest::addColumn<bool>("carryOn");
    QTest::addRow("OK") << true;
    QTest::addRow("Cancel") << false;
  }
  void WithoutItsHomeWindowTheProgramEnds() {
    QFETCH(bool, carryOn);
    app_.Folder("Encodings/dir.enc");
    BetterEncodingStuff::Release();
    ThrowingRecorder boxes;
    boxes.throwOnNote = 1;
    boxes.answer = carryOn ? QMessageBox::Ok : QMessageBox::Cancel;
    App* app = App::Instance();

    QVERIFY(!app->Event_Open());
    QVERIFY(app->Prefs != nullptr);
    QCOMPARE(app->CheckedWeek, 17);
    QVERIFY(!HomeWindowShown());
    QVERIFY(boxes.boxes.size() >= 1);
    QVERIFY2(boxes.boxes[0].text.startsWith(
                 "std::runtime_error found. Try to continue despite the error?\n\nno note today"),
             qPrintable(boxes.boxes[0].text));
    if (carryOn) {
      QCOMPARE(boxes.boxes.size(), size_t(2));
      QCOMPARE(boxes.boxes[1].text, QStringLiteral("Tallowby can't open its home window, so it quits."));
    } else {
      QCOMPARE(boxes.boxes.size(), size_t(1));
    }
  }

 private:
  TempFolder app_;
};

TALLOWBY_QTEST_MAIN(StartupTest)
#include "startup_test.moc"
