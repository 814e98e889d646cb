// The history file at the application's quit: written once, with the exact bytes, whether the windows are
// closed first or the event loop just ends.

#include "SettingsSupport.h"

#include "helpers/SpecialWindow.h"

using namespace settings_test;

class SettingsQuitTest : public QObject {
  Q_OBJECT

  TempFolder app_;

 private slots:
  // Qt does not close hidden windows when the event loop ends, so the history must not wait for a close.
  void QuitWithoutClosingWindowsWritesTheHistory() {
    RemoveHistory();
    WinSettings* w = FreshWindow(app_);
    Ask(nullptr, String("text\n"), false, "", [](WinSettings* w) {
      w->cbTo->setCurrentIndex(w->cbTo->findText("UTF-16-LE"));
      w->pmLines->setCurrentIndex(3);
      return Click::OK;
    });
    Ask(nullptr, String("text\n"), false, "", [](WinSettings* w) {
      w->cbTo->setCurrentIndex(w->cbTo->findText("UTF-32"));
      w->pmLines->setCurrentIndex(0);
      return Click::OK;
    });
    QVERIFY(!w->isVisible());
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    QCOMPARE(TempFolder::Read(HistoryPath()), std::string("UTF-8 to UTF-16-LE, CR LF (Windows)\rUTF-8 to UTF-32\r"));

    // Once: a later quit of the same run leaves the file alone.
    WriteHistory("changed since\r");
    QTimer::singleShot(0, [] { SpecialWindow::QuitProgram(); });
    qApp->exec();
    QCOMPARE(TempFolder::Read(HistoryPath()), std::string("changed since\r"));
  }
};

TALLOWBY_QTEST_MAIN(SettingsQuitTest)
#include "settings_quit_test.moc"
