// The Clipboard action through the settings window: empty, cancelled, converted.

#include "SettingsSupport.h"

#include "helpers/InterfaceStuff.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace settings_test;

class ClipboardActionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Custom encodings beside the program: one writes the euro sign as byte 0x80, one swaps y for x.
    app_.Folder("Encodings");
    app_.Write("Encodings/Euro.enc", "&#x80;=&#x20AC;\n");
    app_.Write("Encodings/Swap.enc", "x=y\n");
  }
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

  // Bytes that are not text (a custom encoding's 0x80) would reach the clipboard as U+FFFD: it keeps its own
  // text and a box says why, as for a failed conversion; a custom target whose bytes are text still works.
  void ACustomTargetGoesBackOnlyAsTheTextItIs_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("back");  // empty: the clipboard keeps the text, and a box says why
    QTest::addRow("bytes that are not text") << "Euro" << QStringLiteral("5 \u20AC") << QString();
    QTest::addRow("bytes that are text") << "Swap" << QStringLiteral("yay") << QStringLiteral("xax");
  }
  void ACustomTargetGoesBackOnlyAsTheTextItIs() {
    QFETCH(QString, target);
    QFETCH(QString, text);
    QFETCH(QString, back);
    QGuiApplication::clipboard()->setText(text);
    BoxRecorder boxes;
    bool accepted = false;
    QTimer::singleShot(0, [&] {
      WinSettings* w = WinSettings::Shared();
      InterfaceStuff::SetText(w->cbTo, target);
      accepted = w->pbOK->isEnabled();
      w->pbOK->click();
      if (w->isVisible()) w->pbCancel->click();
    });
    App::Instance()->ConvertClip();
    QVERIFY(accepted);
    if (back.isEmpty()) {
      QCOMPARE(QGuiApplication::clipboard()->text(), text);
      QCOMPARE(boxes.boxes.size(), size_t(1));
      QCOMPARE(boxes.boxes[0].text,
               "The conversion to '" + target +
                   "' gives bytes that the clipboard can't hold as text without changing them, so the clipboard "
                   "was left as it was. Convert a file instead to get these bytes.");
      QCOMPARE(boxes.beeps, 1);
    } else {
      QCOMPARE(QGuiApplication::clipboard()->text(), back);
      QCOMPARE(boxes.boxes.size(), size_t(0));
    }
  }

 private:
  TempFolder app_;
};

TALLOWBY_QTEST_MAIN(ClipboardActionTest)
#include "clipboard_action_test.moc"
