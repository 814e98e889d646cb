// The plain-text preferences file "Wobbin.prf": the bytes written and the odd files read.

#include "QtTestMain.h"

#include "app/core/WobbinPrefs.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

// A file that cannot be opened yields "<missing>", so a missing file and an empty one give
// different results in a comparison.
QByteArray ReadAll(const FolderItem& f) {
  QFile file(QString::fromStdString(f.Path()));
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return file.readAll();
}

// A failing QVERIFY or QCOMPARE here returns from this helper only, not from the calling slot; the
// failure is still recorded.
void WriteAll(const FolderItem& f, const QByteArray& bytes) {
  QFile file(QString::fromStdString(f.Path()));
  // Truncate ensures that shorter bytes leave no tail of an earlier, longer file.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class LegacyPrefsTest : public QObject {
  Q_OBJECT

 private slots:
  // init runs before every slot. It resets the week and the check and removes the file, so each
  // slot starts with no preferences file and known values.
  void init() {
    App::Instance()->CheckedWeek = 0;
    App::Instance()->ToolsUpgrades()->setChecked(false);
    QFile::remove(QString::fromStdString(App::Instance()->PrefFile().Path()));
  }

  void TheFileIsInThePreferencesFolder() {
    QCOMPARE(App::Instance()->PrefFile().Path(), SpecialFolder::Preferences().Path() + "/Wobbin.prf");
  }

  void SaveWritesFourFields_data() {
    QTest::addColumn<int>("week");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QByteArray>("bytes");
    // Fields are separated by CR alone: two empty fields, then the week, then yes or no. For
    // example, "\r\r23\ryes" splits into "", "", "23" and "yes".
    QTest::addRow("week 23, on") << 23 << true << QByteArray("\r\r23\ryes");
    QTest::addRow("week 0, off") << 0 << false << QByteArray("\r\r0\rno");
  }
  void SaveWritesFourFields() {
    QFETCH(int, week);
    QFETCH(bool, on);
    QFETCH(QByteArray, bytes);
    App* app = App::Instance();
    app->CheckedWeek = week;
    app->ToolsUpgrades()->setChecked(on);
    QVERIFY(app->SavePrefs());
    QCOMPARE(ReadAll(app->PrefFile()), bytes);

    // Other values are set first, so the read must bring back what was saved for the comparison to
    // pass.
    app->CheckedWeek = 99;
    app->ToolsUpgrades()->setChecked(!on);
    app->OldReadPrefs();
    QCOMPARE(app->CheckedWeek, week);
    QCOMPARE(app->ToolsUpgrades()->isChecked(), on);
  }

  void ReadsOddFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("week");
    QTest::addColumn<bool>("on");
    // An empty file turns the check on, as a missing file does (see AMissingFileTurnsTheCheckOn).
    // A file with one or two fields turns it off.
    QTest::addRow("empty file: on") << QByteArray("") << 0 << true;
    QTest::addRow("one field") << QByteArray("hello") << 0 << false;
    QTest::addRow("two fields") << QByteArray("\r") << 0 << false;
    QTest::addRow("three fields: week only") << QByteArray("\r\r17") << 17 << false;
    // The fourth field matches yes whatever its case. A trailing line feed, as in "yes\n", makes
    // it no match at all.
    QTest::addRow("YES in capitals") << QByteArray("\r\r8\rYES") << 8 << true;
    QTest::addRow("no") << QByteArray("\r\r8\rno") << 8 << false;
    QTest::addRow("empty fourth field") << QByteArray("\r\r8\r") << 8 << false;
    QTest::addRow("yes with a line feed") << QByteArray("\r\r8\ryes\n") << 8 << false;
    QTest::addRow("line feeds are no separators") << QByteArray("\n\n23\nyes") << 0 << false;
    QTest::addRow("CR after the fourth field") << QByteArray("\r\r5\ryes\r") << 5 << true;
    QTest::addRow("fields after the fourth ignored") << QByteArray("\r\r5\ryes\rno") << 5 << true;
    // A week that is no number, or one too large for 32 bits, reads as 0, while the fourth field
    // still sets the check.
    QTest::addRow("no number in the week") << QByteArray("\r\rsoon\ryes") << 0 << true;
    QTest::addRow("week too large for 32 bits") << QByteArray("\r\r99999999999\ryes") << 0 << true;
  }
  void ReadsOddFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, week);
    QFETCH(bool, on);
    App* app = App::Instance();
    WriteAll(app->PrefFile(), bytes);
    app->OldReadPrefs();
    QCOMPARE(app->CheckedWeek, week);
    QCOMPARE(app->ToolsUpgrades()->isChecked(), on);
  }

  void AMissingFileTurnsTheCheckOn() {
    App* app = App::Instance();
    app->OldReadPrefs();
    QCOMPARE(app->CheckedWeek, 0);
    QVERIFY(app->ToolsUpgrades()->isChecked());
  }

  // A save that cannot replace the file says so and leaves what is there.
  void AFailedSaveIsReported() {
    BoxRecorder boxes;
    App* app = App::Instance();
    const QString path = QString::fromStdString(app->PrefFile().Path());
    // A folder at the file's path makes the save fail. The slot then checks that the folder is
    // still there and removes it, so later slots can write the file.
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!app->SavePrefs());
    // BoxRecorder collects the message boxes shown during the slot: exactly one must appear,
    // naming the path.
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QVERIFY(boxes.boxes[0].text.startsWith("Can't save the preferences file " + path));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QDir().rmdir(path));
  }

  void SaveCreatesAMissingPreferencesFolder() {
    App* app = App::Instance();
    const QString folder = QString::fromStdString(SpecialFolder::Preferences().Path());
    // The whole preferences folder is removed, so SavePrefs must create it. With the check left
    // off by init, week 4 saves as "\r\r4\rno".
    QVERIFY(QDir(folder).removeRecursively());
    app->CheckedWeek = 4;
    QVERIFY(app->SavePrefs());
    QCOMPARE(ReadAll(app->PrefFile()), QByteArray("\r\r4\rno"));
  }
};

TALLOWBY_QTEST_MAIN(LegacyPrefsTest)
#include "legacyprefs_test.moc"
