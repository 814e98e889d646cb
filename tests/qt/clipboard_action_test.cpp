// The Clipboard action through the settings window: empty, cancelled, converted.

#include "SettingsSupport.h"

#include "helpers/InterfaceStuff.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace settings_test;

class ClipboardActionTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    RemoveHistory();
    FreshWindow(app_);
  }
  void cleanupTestCase() { DeleteWindows(); }

  void AnEmptyClipboardOnlySaysSo() {
    QGuiApplication::clipboard()->setText(QString());
    BoxRecorder boxes;
    bool opened = false;
    QTimer::singleShot(0, [&] {
      opened = WinSettings::Shared()->isVisible();
      if (opened) WinSettings::Shared()->pbCancel->click();
    });
    App::Instance()->ConvertClip();
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("The clipboard is empty!"));
    QCOMPARE(boxes.beeps, 1);
  }

  void CancelLeavesTheClipboardAsItWas() {
    const QString text = QStringLiteral("caf\u00E9 \U0001F600\r\nline two\n");
    QGuiApplication::clipboard()->setText(text);
    bool seen = false;
    QString preview;
    QTimer::singleShot(0, [&] {
      WinSettings* w = WinSettings::Shared();
      seen = w->isVisible() && QApplication::activeModalWidget() == w;
      preview = w->windowTitle();
      w->pbCancel->click();
    });
    App::Instance()->ConvertClip();
    QVERIFY(seen);
    QCOMPARE(preview, QStringLiteral("Conversion Settings"));
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), text.toUtf8());
  }

  // The result goes back read by the target's encoding: UTF-16 text comes back as the same characters.
  void OKPutsTheConvertedTextBack() {
    QGuiApplication::clipboard()->setText(QStringLiteral("caf\u00E9\nzwei"));
    QTimer::singleShot(0, [] {
      WinSettings* w = WinSettings::Shared();
      InterfaceStuff::SetText(w->cbTo, "UTF-16-LE");
      InterfaceStuff::SetText(w->pmLines, "CR LF (Windows)");
      w->pbOK->click();
      if (w->isVisible()) w->pbCancel->click();
    });
    App::Instance()->ConvertClip();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("caf\u00E9\r\nzwei"));
  }

 private:
  TempFolder app_;
};

TALLOWBY_QTEST_MAIN(ClipboardActionTest)
#include "clipboard_action_test.moc"
