// The history file keeps the bytes of its rows through a run: a name that is not UTF-8 (a custom encoding
// named in another encoding) is written back as it was read, at either way of quitting.

#include "SettingsSupport.h"

#include "helpers/SpecialWindow.h"

using namespace settings_test;

namespace {

// Two names that differ only in bytes that are not UTF-8, and one more such name.
const std::string kOld = "UTF-8 to K\xF6ln\rUTF-8 to K\xFCln\rBase 64, \xE9t\xE9 to UTF-16\r";

QByteArray HistoryBytes() { return QByteArray::fromStdString(TempFolder::Read(HistoryPath())); }

}  // namespace

class SettingsHistoryBytesTest : public QObject {
  Q_OBJECT

  TempFolder app_;

 private slots:
  // The event loop ends after a conversion was confirmed: the old rows keep their bytes, the new one follows.
  void ANewConversionKeepsTheOldRows() {
    WriteHistory(kOld);
    WinSettings* w = FreshWindow(app_);
    QCOMPARE(w->pmHistory->count(), 3);
    const Answer a = Ask(nullptr, String("text\n"), false, "", [](WinSettings* w) {
      w->pmPre->setCurrentIndex(0);
      w->cbTo->setCurrentIndex(w->cbTo->findText("UTF-32"));
      return Click::OK;
    });
    QVERIFY(a.result);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    QCOMPARE(HistoryBytes(), QByteArray::fromStdString(kOld + "UTF-8 to UTF-32\r"));
  }

  // The program's own quit closes the window, which writes the file it read, unchanged.
  void AQuitWithoutChangesWritesTheSameBytes() {
    WriteHistory(kOld);
    FreshWindow(app_);
    QTimer::singleShot(0, [] { SpecialWindow::QuitProgram(); });
    qApp->exec();
    QCOMPARE(HistoryBytes(), QByteArray::fromStdString(kOld));
  }
};

TALLOWBY_QTEST_MAIN(SettingsHistoryBytesTest)
#include "settings_history_bytes_test.moc"
