// A quit through the program's own quit (every window closed, hidden ones too) while the settings window
// runs modally acts as Cancel, and writes the history once.

#include "SettingsSupport.h"

#include "helpers/SpecialWindow.h"

using namespace settings_test;

class SettingsCloseTest : public QObject {
  Q_OBJECT

  TempFolder app_;

 private slots:
  void QuitDuringTheModalRunActsAsCancel() {
    WriteHistory("UTF-8 to UTF-16\r");
    QPointer<WinSettings> w = FreshWindow(app_);
    std::shared_ptr<BetterConverter> result = std::make_shared<BetterConverter>();
    QTimer::singleShot(0, [&] {
      QTimer::singleShot(0, [] { SpecialWindow::QuitProgram(); });
      result = WinSettings::Shared()->GetConverter(nullptr, String("text\n"), false, "");
    });
    qApp->exec();
    QVERIFY(!result);
    QVERIFY(!w.isNull());
    QVERIFY(!w->isVisible());
    QCOMPARE(TempFolder::Read(HistoryPath()), std::string("UTF-8 to UTF-16\r"));
  }
};

TALLOWBY_QTEST_MAIN(SettingsCloseTest)
#include "settings_close_test.moc"
