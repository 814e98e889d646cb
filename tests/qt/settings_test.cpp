// The conversion settings window: the offered encodings and both pop-ups, the history, the preview and its
// analyses, and the dialog as callers use it, with the modal run answered by the test.

#include "SettingsSupport.h"

#include "../platform/support/AddressLimit.h"

#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "engine/TextEncodeByScript.h"
#include "helpers/BlarghField.h"
#include "helpers/WenlosHandyStuffQt.h"
#include "quibbet/QuibbetByteMap.h"
#include "settings/ConversionPreview.h"
#include "settings/UpDownArrows.h"

#include <QCheckBox>
#include <QMenuBar>
#include <QLabel>
#include <QTextDocument>
#include <QToolButton>

using namespace settings_test;

namespace {

const String kASCII("Hello, world.\nSecond line.\n");

int RowOf(const QComboBox* pm, const QString& text) { return Rows(pm).lastIndexOf(text); }

// What the pane and the labels show for one preview and one set of settings.
struct Shown {
  QString pane, count, lines;
  bool ok = false;
};
Shown Preview(const String& text, bool partial, const QString& from, const QString& to,
                     std::function<void(WinSettings*)> change = {}) {
  Shown shown;
  Ask(BetterEncodingStuff::Get(ToString(from)), text, partial, "", [&](WinSettings* w) {
    w->cbTo->setCurrentIndex(RowOf(w->cbTo, to));
    if (change) change(w);
    (void)QTest::qWaitFor([w] { return w->PaneComplete(); }, 10000);
    shown = {w->efView->toPlainText(), w->stCharCount->text(), w->stLines->text(), w->pbOK->isEnabled()};
    return Click::Cancel;
  });
  return shown;
}

// What the pane shows of a text given to it at once, as its plain text: every line break one "\n", a
// line longer than 16384 UTF-16 units broken after every 16384, never between the halves of a pair.
QString ShownAtOnce(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  QTextDocument document;
  document.setPlainText(text);
  const QString plain = document.toPlainText();
  QString shown;
  qsizetype line = 0;
  for (qsizetype i = 0; i < plain.size(); ++i) {
    const QChar c = plain[i];
    if (c == u'\n') {
      line = 0;
    } else if (line >= 16384 && !(c.isLowSurrogate() && plain[i - 1].isHighSurrogate())) {
      shown += u'\n';
      line = 1;
    } else {
      ++line;
    }
    shown += c;
  }
  return shown;
}

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

  TempFolder app_;

 private slots:
  void init() { RemoveHistory(); }

  // ---- Layout ----

  void LayoutBeforeAndAfterAResize() {
    WinSettings* w = FreshWindow(app_);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Conversion Settings"));
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    QVERIFY(w->menuBar() == nullptr || w->menuBar()->actions().isEmpty());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Content()->size(), QSize(528, 454));
    // name, design rectangle, and the rectangle after the window grows by 100 x 60.
    struct Place {
      QWidget* control;
      QRect design, grown;
    };
    const std::vector<Place> places = {
        {w->StaticText1, QRect(-1, 398, 63, 20), QRect(-1, 458, 63, 20)},
        {w->pmHistory, QRect(67, 398, 453, 20), QRect(67, 458, 553, 20)},
        {w->StaticText2, QRect(-1, 368, 63, 20), QRect(-1, 428, 63, 20)},
        {w->StaticText3, QRect(263, 368, 63, 20), QRect(263, 428, 63, 20)},
        {w->pbOK, QRect(441, 425, 69, 20), QRect(541, 485, 69, 20)},
        {w->pbCancel, QRect(364, 425, 69, 20), QRect(464, 485, 69, 20)},
        {w->efView, QRect(6, 19, 517, 285), QRect(6, 19, 617, 345)},
        {w->cbTo, QRect(330, 370, 190, 20), QRect(330, 430, 290, 20)},
        {w->cbFrom, QRect(67, 370, 190, 20), QRect(67, 430, 190, 20)},
        {w->stPreviewExplain, QRect(6, 2, 403, 16), QRect(6, 2, 403, 16)},
        {w->pmPre, QRect(67, 342, 190, 20), QRect(67, 402, 190, 20)},
        {w->StaticText4, QRect(-1, 341, 63, 20), QRect(-1, 401, 63, 20)},
        {w->pmPost, QRect(331, 342, 190, 20), QRect(331, 402, 290, 20)},
        {w->StaticText5, QRect(263, 341, 63, 20), QRect(263, 401, 63, 20)},
        {w->stStatus, QRect(6, 427, 346, 20), QRect(6, 487, 346, 20)},
        {w->StaticText6, QRect(238, 313, 88, 20), QRect(238, 373, 88, 20)},
        {w->pmLines, QRect(331, 314, 190, 20), QRect(331, 374, 290, 20)},
        {w->stLines, QRect(6, 313, 232, 20), QRect(6, 373, 232, 20)},
        {w->laConvert, QRect(264, 367, 16, 24), QRect(264, 427, 16, 24)},
        {w->stCharCount, QRect(415, 2, 108, 16), QRect(415, 2, 108, 16)},
        {w->ckRoundTrip, QRect(528, 1, 131, 18), QRect(528, 1, 131, 18)},
    };
    // Created in this order, so the keyboard focus moves through them in it.
    QWidgetList order;
    for (QObject* c : w->Content()->children()) {
      if (auto* widget = qobject_cast<QWidget*>(c)) order << widget;
    }
    QCOMPARE(order.size(), int(places.size()));
    for (size_t i = 0; i < places.size(); ++i) {
      QCOMPARE(order[int(i)], places[i].control);
      QCOMPARE(places[i].control->geometry(), places[i].design);
    }
    // The check box lies just beyond the right edge at the design width.
    QVERIFY(!w->Content()->rect().intersects(w->ckRoundTrip->geometry()));
    QVERIFY(w->ckRoundTrip->isChecked());
    QVERIFY(!w->pbOK->isEnabled());
    QCOMPARE(w->laConvert->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w->StaticText1->font().pixelSize(), 10);
    QCOMPARE(w->ckRoundTrip->font().pixelSize(), 10);
    QCOMPARE(w->cbFrom->font().pixelSize(), 12);
    QCOMPARE(w->pbOK->font().pixelSize(), 12);
    QCOMPARE(w->efView->font().pixelSize(), 12);
    QVERIFY(w->efView->isReadOnly());
    QCOMPARE(w->StaticText1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(w->stCharCount->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(w->pmPre->itemText(0), QStringLiteral("<none>"));
    QCOMPARE(Rows(w->pmPre), QStringList({"<none>", "Quoted Printable", "Base 64", "Default Bytes"}));
    QCOMPARE(Rows(w->pmPost), QStringList({"<none>", "Prepend UTF BOM", "NFD (Decompose)", "NFC (Compose)"}));
    QCOMPARE(Rows(w->pmLines), QStringList({"<none>", "CR (Mac)", "LF (Unix)", "CR LF (Windows)"}));

    w->resize(w->width() + 100, w->height() + 60);
    QTRY_COMPARE(w->Content()->size(), QSize(628, 514));
    for (const Place& p : places) QCOMPARE(p.control->geometry(), p.grown);
    QVERIFY(w->Content()->rect().intersects(w->ckRoundTrip->geometry()));

    w->resize(10, 10);
    QTRY_COMPARE(w->Content()->size(), QSize(528, 250));
    w->hide();
  }

  // ---- Offered encodings ----

  void PopupRowsAreRegistryElements() {
    WinSettings* w = FreshWindow(app_);
    const int32_t last = BetterEncodingStuff::Count();
    QVERIFY(last > 50);
    QCOMPARE(w->cbFrom->count(), last + 1);
    for (int32_t i = 0; i <= last; ++i) {
      const BetterEncodingPtr e = BetterEncodingStuff::Item(i);
      QCOMPARE(Rows(w->cbFrom)[i], e ? ToQString(e->Name()) : QStringLiteral("-"));
      if (i < w->cbTo->count()) QCOMPARE(Rows(w->cbTo)[i], Rows(w->cbFrom)[i]);
    }
    QCOMPARE(Rows(w->cbFrom).mid(0, 6), QStringList({"UTF-8", "UTF-16", "UTF-16-LE", "UTF-32", "UTF-32-LE", "-"}));
    QCOMPARE(Rows(w->cbFrom).mid(last - 2), QStringList({"XML Entities", "-", "(Automatic)"}));
    QCOMPARE(Rows(w->cbTo).last(), QStringLiteral("XML Entities"));
    QCOMPARE(w->cbTo->count(), last - 1);
    // Filling the pop-ups selects nothing and writes nothing into Result.
    QCOMPARE(w->cbFrom->currentIndex(), -1);
    QCOMPARE(w->cbTo->currentIndex(), -1);
    QVERIFY(w->Result && !w->Result->pFrom && !w->Result->pTo);
    QCOMPARE(w->pmHistory->count(), 0);
  }

  void CustomEncodingsFromTheFolder() {
    TempFolder app;
    app.Folder("Encodings");
    app.Write("Encodings/a.enc", "&#x80;=&#x20AC;");
    app.Write("Encodings/b.enc", "x=y");
    app.Write("Encodings/file.Enc", "x=y");
    app.Write("Encodings/file.enc.txt", "x=y");
    app.Write("Encodings/file.x.enc", "x=y");
    app.Write("Encodings/broken.enc", "a=b\n\xC3(=x");
    app.Folder("Encodings/dir.enc");
    BoxRecorder boxes;
    WinSettings* w = FreshWindow(app);
    const QStringList from = Rows(w->cbFrom);
    const int entities = from.indexOf("XML Entities");
    // Last item first: file.x, b, a; the damaged script and the folder add nothing, and are reported.
    QCOMPARE(from.mid(entities), QStringList({"XML Entities", "-", "file.x", "b", "a", "-", "(Automatic)"}));
    QCOMPARE(Rows(w->cbTo).mid(entities), QStringList({"XML Entities", "-", "file.x", "b", "a"}));
    QCOMPARE(boxes.boxes.size(), size_t(2));
    QCOMPARE(boxes.boxes[0].text, QString::fromStdString("Can't read file: " + app.Path() + "/Encodings/dir.enc"));
    QVERIFY(boxes.boxes[1].text.contains("damaged"));
    // The entries convert: "a" maps 0x80 to the euro sign.
    BetterConverter c(BetterEncodingStuff::Get(String("a")), BetterEncodingStuff::UTF8());
    BetterConvResult r;
    r.Data = String(std::string("1\x80"));
    c.Convert(r);
    QCOMPARE(QString::fromStdString(r.Data.Bytes()), QString::fromUtf8("1\u20AC"));

    // A second window over the filled registry adds nothing and shows the same rows.
    const int32_t count = BetterEncodingStuff::Count();
    DeleteWindows();
    w = WinSettings::Shared();
    QCOMPARE(BetterEncodingStuff::Count(), count);
    QCOMPARE(Rows(w->cbFrom), from);
  }

  void CustomEncodingNamedLikeASeparatorStaysATarget() {
    TempFolder app;
    app.Folder("Encodings");
    app.Write("Encodings/-.enc", "x=y");
    WinSettings* w = FreshWindow(app);
    QCOMPARE(Rows(w->cbTo).mid(Rows(w->cbTo).indexOf("XML Entities")), QStringList({"XML Entities", "-", "-"}));
    QCOMPARE(w->cbTo->itemText(w->cbTo->count() - 1), QStringLiteral("-"));
    QCOMPARE(Rows(w->cbFrom).mid(Rows(w->cbFrom).size() - 2), QStringList({"-", "(Automatic)"}));
  }

  void EncodingsItemThatIsAFileAddsNothing() {
    TempFolder app;
    app.Write("Encodings", "not a folder");
    WinSettings* w = FreshWindow(app);
    QCOMPARE(Rows(w->cbFrom).mid(Rows(w->cbFrom).size() - 3), QStringList({"XML Entities", "-", "(Automatic)"}));
  }

  // ---- The dialog ----

  void CancelReturnsNothingAndAddsNoHistory() {
    WinSettings* w = FreshWindow(app_);
    QVERIFY(!w->isVisible());
    const Answer a = Ask(nullptr, kASCII, false, "", [](WinSettings* w) {
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-16"));
      return Click::Cancel;
    });
    QVERIFY(a.seen);
    QVERIFY(!a.result);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->pmHistory->count(), 0);
    QVERIFY(!w->data);
    QVERIFY(w->efView->document()->isEmpty());
  }

  void OKReturnsTheConverterShown() {
    WinSettings* w = FreshWindow(app_);
    const Answer a = Ask(nullptr, kASCII, false, "", [](WinSettings* w) {
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-16-LE"));
      w->pmLines->setCurrentIndex(3);
      return Click::OK;
    });
    QVERIFY(a.seen && a.result);
    QCOMPARE(a.result->pFrom, BetterEncodingStuff::UTF8());
    QCOMPARE(a.result->pTo, BetterEncodingStuff::Get(16, false));
    QCOMPARE(a.result->LineProcessType, 3);
    QVERIFY(!w->Result);
    QCOMPARE(Rows(w->pmHistory), QStringList({"UTF-8 to UTF-16-LE, CR LF (Windows)"}));
    QCOMPARE(w->pmHistory->currentIndex(), -1);
  }

  void EscapeCloseAndHideActAsCancel_data() {
    QTest::addColumn<int>("how");
    QTest::addRow("escape") << 0;
    QTest::addRow("close") << 1;
    QTest::addRow("hide") << 2;
  }
  void EscapeCloseAndHideActAsCancel() {
    QFETCH(int, how);
    QPointer<WinSettings> w = FreshWindow(app_);
    bool okEnabled = false;
    bool ended = false;
    const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      okEnabled = w->pbOK->isEnabled();
      if (how == 0) PressKey(w, Qt::Key_Escape);
      else if (how == 1) w->close();
      else w->hide();
      ended = !w->isVisible();
      return Click::None;
    });
    QVERIFY(a.seen && okEnabled && ended);
    QVERIFY(!a.result);
    QVERIFY(!w.isNull() && !w->isVisible());
    QCOMPARE(w->pmHistory->count(), 0);
  }

  void ReturnActsAsOK() {
    FreshWindow(app_);
    bool ended = false;
    const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      PressKey(w->cbFrom, Qt::Key_Return);
      ended = !w->isVisible();
      return Click::None;
    });
    QVERIFY(ended);
    QVERIFY(a.result);
  }

  void Title_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::addRow("file") << "notes.txt" << "Conversion Settings - notes.txt";
    QTest::addRow("none") << "" << "Conversion Settings";
  }
  void Title() {
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    FreshWindow(app_);
    QString seen;
    Ask(nullptr, kASCII, false, ToString(fileName), [&seen](WinSettings* w) {
      seen = w->windowTitle();
      return Click::Cancel;
    });
    QCOMPARE(seen, title);
  }

  // Cancel, then open again with the same text: the pop-ups still show UTF-8 to UTF-8, and so must Result.
  void ResultMatchesThePopupsOnTheNextUse() {
    FreshWindow(app_);
    Ask(nullptr, kASCII, false, "", [](WinSettings*) { return Click::Cancel; });
    bool okEnabled = false;
    QString shown;
    const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      okEnabled = w->pbOK->isEnabled();
      shown = w->efView->toPlainText();
      return Click::OK;
    });
    QVERIFY(okEnabled);
    QCOMPARE(shown, ToQString(kASCII));
    QVERIFY(a.result);
    QCOMPARE(a.result->pFrom, BetterEncodingStuff::UTF8());
    QCOMPARE(a.result->pTo, BetterEncodingStuff::UTF8());
  }

  // A processing step left from a cancelled use is what the pop-up shows, so it is what OK hands back.
  void ProcessingShownIsProcessingReturned() {
    FreshWindow(app_);
    Ask(nullptr, kASCII, false, "", [](WinSettings* w) {
      w->pmLines->setCurrentIndex(2);
      w->pmPost->setCurrentIndex(3);
      return Click::Cancel;
    });
    const Answer a = Ask(nullptr, kASCII, false, "");
    QVERIFY(a.result);
    QCOMPARE(a.result->LineProcessType, 2);
    QCOMPARE(a.result->PostProcessType, 3);
  }

  void GivenSourceIsSelectedAndNamed() {
    WinSettings* w = FreshWindow(app_);
    const BetterEncodingPtr latin1 = BetterEncodingStuff::Get(Encodings::ISOLatin1());
    QVERIFY(latin1);
    QString status;
    const Answer a = Ask(latin1, String(std::string("caf\xE9")), false, "", [&](WinSettings* w) {
      status = w->stStatus->text();
      return Click::OK;
    });
    QCOMPARE(status, QStringLiteral("The text is: ") + ToQString(latin1->Name()));
    QCOMPARE(a.result->pFrom, latin1);
    QCOMPARE(w->cbFrom->currentIndex(), BetterEncodingStuff::IndexOf(latin1));
  }

  // A source that the registry does not hold leaves no source row: the fallback takes the system's default
  // encoding. A target without a row (the automatic entry, from a hand-edited history) falls back to
  // UTF-8. Both reset pre-processing; post-processing and line conversion stay as the history set them.
  void FallbacksOfGetConverter() {
    WriteHistory("Base 64, UTF-16 to (Automatic), LF (Unix), NFC (Compose)\r");
    WinSettings* w = FreshWindow(app_);
    QCOMPARE(w->pmPre->currentIndex(), 2);
    QCOMPARE(w->cbTo->currentIndex(), -1);
    auto unlisted = std::make_shared<BetterEncoding>(std::make_shared<TextEncodeByScript>(Quibbet(""), String("Private")));
    QString status;
    BetterConverter shown;
    Ask(unlisted, kASCII, false, "", [&](WinSettings* w) {
      status = w->stStatus->text();
      shown = *w->Result;
      return Click::Cancel;
    });
    QCOMPARE(status, QStringLiteral("The text is: Private"));
    const TextEncoding* def = BetterEncodingStuff::SystemDefault();
    int32_t i = BetterEncodingStuff::IndexOf(def);
    if (i < 0) i = BetterEncodingStuff::IndexOfBase(static_cast<int32_t>(def->base));
    QVERIFY(i >= 0);
    QCOMPARE(shown.pFrom, BetterEncodingStuff::Item(i));
    QCOMPARE(w->cbFrom->currentIndex(), i);
    QCOMPARE(shown.pTo, BetterEncodingStuff::UTF8());
    QCOMPARE(w->cbTo->currentText(), QStringLiteral("UTF-8"));
    QCOMPARE(shown.PreProcessType, 0);
    QCOMPARE(w->pmPre->currentIndex(), 0);
    QCOMPARE(shown.LineProcessType, 2);
    QCOMPARE(shown.PostProcessType, 3);
  }

  void UnicodeFormFoundSelectsTheSource() {
    WinSettings* w = FreshWindow(app_);
    const std::string utf16le("\xFF\xFEh\0i\0", 6);
    QString status;
    const Answer a = Ask(nullptr, String(utf16le), false, "", [&](WinSettings* w) {
      status = w->stStatus->text();
      return Click::OK;
    });
    QVERIFY(!status.isEmpty());
    QCOMPARE(a.result->pFrom, BetterEncodingStuff::Get(16, false));
    QCOMPARE(w->cbFrom->currentText(), QStringLiteral("UTF-16-LE"));
  }

  void EmptyPreviewIsAnInternalErrorAndTheWindowOpens() {
    FreshWindow(app_);
    BoxRecorder boxes;
    const Answer a = Ask(nullptr, String(), false, "", [](WinSettings*) { return Click::Cancel; });
    QVERIFY(a.seen);
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QVERIFY(boxes.boxes[0].text.contains("GetConverter needs a Preview to work!!"));
  }

  void ChoosingAHistoryRowAppliesIt() {
    WriteHistory("UTF-8 to UTF-16, CR (Mac)\rBase 64, UTF-16-LE to UTF-32, LF (Unix), NFC (Compose)\r");
    WinSettings* w = FreshWindow(app_);
    QCOMPARE(w->pmHistory->count(), 2);
    // The controls as "from, to, pre, lines, post, history row".
    auto state = [](WinSettings* w) {
      return QStringList({w->cbFrom->currentText(), w->cbTo->currentText(), QString::number(w->pmPre->currentIndex()),
                          QString::number(w->pmLines->currentIndex()), QString::number(w->pmPost->currentIndex()),
                          QString::number(w->pmHistory->currentIndex())});
    };
    QStringList opened, chosen;
    const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      opened = state(w);
      w->pmHistory->setCurrentIndex(0);
      chosen = state(w);
      return Click::OK;
    });
    // The newest row is applied when the window opens.
    QCOMPARE(opened, QStringList({"UTF-8", "UTF-32", "2", "2", "3", "-1"}));
    QCOMPARE(chosen, QStringList({"UTF-8", "UTF-16", "0", "1", "0", "-1"}));
    QCOMPARE(a.result->Name().ToUTF8(), std::string("UTF-8 to UTF-16, CR (Mac)"));
    // Confirmed again, the row moves to the end.
    QCOMPARE(Rows(w->pmHistory), QStringList({"Base 64, UTF-16-LE to UTF-32, LF (Unix), NFC (Compose)",
                                              "UTF-8 to UTF-16, CR (Mac)"}));
  }

  // A hand-edited history may name the automatic entry as the target: it has no row there, so the target
  // pop-up keeps the row it shows.
  void AutomaticTargetInTheHistoryLeavesTheTargetPopup() {
    WriteHistory("UTF-16 to (Automatic)\r");
    WinSettings* w = FreshWindow(app_);
    QCOMPARE(w->cbTo->currentIndex(), -1);
    QString target;
    const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-32"));
      w->pmHistory->setCurrentIndex(0);
      target = w->cbTo->currentText();
      return Click::Cancel;
    });
    QCOMPARE(target, QStringLiteral("UTF-32"));
    // The next use converts to what the target pop-up shows, never to the automatic entry.
    QCOMPARE(Ask(nullptr, kASCII, false, "").result->pTo, BetterEncodingStuff::Get(32, true));
  }

  void ArrowsStepOverSeparatorsAndStopAtTheEnds() {
    WinSettings* w = FreshWindow(app_);
    auto up = [w] { w->laConvert->UpButton()->click(); };
    auto down = [w] { w->laConvert->DownButton()->click(); };
    QCOMPARE(w->cbFrom->currentIndex(), -1);
    up();
    QCOMPARE(w->cbFrom->currentIndex(), -1);
    down();
    QCOMPARE(w->cbFrom->currentIndex(), 0);
    QCOMPARE(w->Result->pFrom, BetterEncodingStuff::Item(0));
    up();
    QCOMPARE(w->cbFrom->currentIndex(), 0);
    w->cbFrom->setCurrentIndex(4);  // UTF-32-LE; row 5 is a separator
    down();
    QCOMPARE(w->cbFrom->currentIndex(), 6);
    up();
    QCOMPARE(w->cbFrom->currentIndex(), 4);
    const int last = BetterEncodingStuff::Count();
    w->cbFrom->setCurrentIndex(last - 2);  // XML Entities, then a separator, then (Automatic)
    down();
    QCOMPARE(w->cbFrom->currentText(), QStringLiteral("(Automatic)"));
    down();
    QCOMPARE(w->cbFrom->currentIndex(), last);
    up();
    QCOMPARE(w->cbFrom->currentIndex(), last - 2);
  }

  // ---- Preview ----

  void ControlBytesShowAsBlanks_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("pane");
    QTest::addRow("short") << QByteArray("a\x01" "b\tc\x1F" "d\x00" "e\n", 10) << QString("a b\tc d e\n");
    // Past the first blocks of 16 bytes, and one byte each side of the kept ones.
    const QByteArray plain = QByteArray("0123456789abcdef").repeated(3);
    QTest::addRow("late") << plain + QByteArray("x\x08\x0B\x0C\x0E" "y") + plain << QString(plain) + "x    y" + plain;
    QTest::addRow("none") << plain + "\t\r\n" << QString(plain) + "\t\n";
  }
  void ControlBytesShowAsBlanks() {
    QFETCH(QByteArray, text);
    QFETCH(QString, pane);
    FreshWindow(app_);
    const Shown s = Preview(String(text.toStdString()), false, "UTF-8", "UTF-8");
    QCOMPARE(s.pane, pane);
    QCOMPARE(s.count, QString(": %1 chars").arg(text.size()));
    QVERIFY(s.ok);
  }

  void PartialPreviewEndsWithAMarker_data() {
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("count");
    QTest::addRow("partial") << true << QString::fromUtf8("abc \u00E9\n<end of preview>") << ": 22 chars";
    QTest::addRow("whole") << false << QString::fromUtf8("abc \u00E9") << ": 5 chars";
  }
  void PartialPreviewEndsWithAMarker() {
    QFETCH(bool, partial);
    QFETCH(QString, pane);
    QFETCH(QString, count);
    FreshWindow(app_);
    const Shown s = Preview(String("abc \u00E9"), partial, "UTF-8", "UTF-16-LE");
    QCOMPARE(s.pane, pane);
    QCOMPARE(s.count, count);
  }

  // A long preview shows every line as it is, with each CR LF, CR or LF one line break, and counts every
  // character of the text (CR and LF apart, a character beyond the BMP as one).
  void LongPreviewShowsEveryLine_data() {
    QTest::addColumn<QString>("ending");
    QTest::addRow("lf") << "\n";
    QTest::addRow("crlf") << "\r\n";
    QTest::addRow("cr") << "\r";
  }
  void LongPreviewShowsEveryLine() {
    QFETCH(QString, ending);
    FreshWindow(app_);
    QString text, pane;
    for (int i = 0; i < 3000; ++i) {
      text += QString("line %1 caf\u00E9 \U0001F600").arg(i) + ending;
      pane += QString("line %1 caf\u00E9 \U0001F600").arg(i) + "\n";
    }
    const Shown s = Preview(ToString(text), false, "UTF-8", "UTF-8");
    QCOMPARE(s.pane, pane);
    QCOMPARE(s.count, QString(": %1 chars").arg(text.toUcs4().size()));
  }

  // A long text enters the pane in pieces; a change meanwhile starts again from the new result, and the
  // pane ends up holding exactly that.
  void LongTextFillsThePaneInPieces() {
    FreshWindow(app_);
    QString text, pane;
    for (int i = 0; pane.size() < 3 * 1024 * 1024; ++i) {
      const QString line = QString("%1 \u00E9t\u00E9 \u4E2D\u6587 \U0001F600 ").arg(i).repeated(1 + i % 7);
      text += line + (i % 3 == 0 ? "\r\n" : "\n");
      pane += line + "\n";
    }
    bool partAtFirst = false;
    const Shown s = Preview(ToString(text), false, "UTF-8", "UTF-16", [&](WinSettings* w) {
      partAtFirst = !w->PaneComplete() && w->efView->toPlainText().size() < pane.size();
      w->pmLines->setCurrentIndex(2);  // LF (Unix): the same lines as the pane reads them
    });
    QVERIFY(partAtFirst);
    QVERIFY(s.pane == pane);
    QCOMPARE(s.count, QString(": %1 chars").arg(pane.toUcs4().size()));
  }

  // Every long preview enters the pane in pieces, whatever the target and "Preview in UTF-8": the window
  // gets events back before the pane is complete, and the pane then shows what the whole converted text
  // read by its tag shows at once, with the same count. Only a line of more than 16384 UTF-16 units is
  // broken after every 16384 (never inside a surrogate pair). The texts cross the pieces' ends inside
  // lines, between CR and LF and inside characters of every length.
  void LongPreviewInAnyFormFillsThePaneInPieces_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QString lines, oneLine;
    for (int i = 0; lines.size() < 800 * 1024; ++i) {
      lines += QString("%1 caf\u00E9 (\u4E2D\u6587) \U0001F600 x").arg(i).repeated(1 + i % 9) +
               (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    }
    // The first long break falls between the halves of a surrogate pair.
    oneLine = QString(16383, 'a') + QString("\U0001F600");
    while (oneLine.size() < 800 * 1024) oneLine += QString("caf\u00E9 \u4E2D\u6587 \U0001F600 ");
    for (const char* to : {"UTF-16", "UTF-16-LE", "UTF-32", "UTF-32-LE", "ShiftJIS (SHIFT_JIS)",
                           "Windows Latin1 (WINDOWS-1252)", "Shown"}) {
      QTest::addRow("%s lines", to) << QString(to) << lines;
      QTest::addRow("%s one line", to) << QString(to) << oneLine;
    }
  }
  void LongPreviewInAnyFormFillsThePaneInPieces() {
    QFETCH(QString, to);
    QFETCH(QString, text);
    TempFolder app;
    app.Folder("Encodings");
    // A custom encoding whose bytes are not UTF-8.
    app.Write("Encodings/Shown.enc", "&#xE9;=&#xE9;\n&#xFF;=&#x4E2D;\n");
    FreshWindow(app);
    const String preview = ToString(text);
    bool inPieces = false;
    QString shown;
    QString count;
    QString expected;
    int64_t expectedCount = 0;
    Ask(BetterEncodingStuff::UTF8(), preview, false, "", [&](WinSettings* w) {
      w->ckRoundTrip->click();
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, to));
      if (w->cbTo->currentText() != to) return Click::Cancel;
      inPieces = !w->PaneComplete();
      BetterConverter settings(*w->Result);
      BetterConvResult data;
      if (ConversionPreview::Make(settings, preview, false, false, ConversionPreview::MakeRemoveLowBytes(), data)) {
        const QString whole = ToQString(data.Data);
        expectedCount = whole.toUcs4().size();  // read from UTF-8: every surrogate is in a pair
        expected = ShownAtOnce(whole);
      }
      if (!QTest::qWaitFor([w] { return w->PaneComplete(); }, 20000)) return Click::Cancel;
      shown = w->efView->toPlainText();
      count = w->stCharCount->text();
      return Click::Cancel;
    });
    QVERIFY(!expected.isEmpty());
    QVERIFY(inPieces);
    QVERIFY(shown == expected);
    QCOMPARE(count, QString(": %1 chars").arg(expectedCount));
  }

  // Cancel while a long text still enters the pane: the filling stops with the use, whose text is gone.
  void CancelWhileThePaneFills() {
    WinSettings* w = FreshWindow(app_);
    const std::string line = "a line of text, long enough to fill the pane in more than one piece\n";
    std::string text;
    while (text.size() < 4 * 1024 * 1024) text += line;
    bool filling = false;
    const Answer a = Ask(nullptr, String(text), true, "", [&](WinSettings* w) {
      filling = !w->PaneComplete();
      return Click::Cancel;
    });
    QVERIFY(filling);
    QVERIFY(!a.result);
    QVERIFY(w->PaneComplete());
    QTest::qWait(50);
    QVERIFY(w->efView->document()->isEmpty());
  }

  void FailingConversionShowsItsMessageAndBeeps() {
    FreshWindow(app_);
    BoxRecorder beeps;
    // A good preview first, so the labels hold something to empty.
    Shown s = Preview(String("a\nb\n"), false, "UTF-8", "UTF-16");
    QVERIFY(!s.count.isEmpty() && !s.lines.isEmpty());
    s = Preview(String(std::string("ok\n\xC3(")), false, "UTF-8", "UTF-16");
    QVERIFY(s.pane.startsWith("<"));
    QVERIFY(s.pane.endsWith(">\n<Error in conversion>"));
    QVERIFY(s.pane.size() > 25);
    QVERIFY(!s.ok);
    QCOMPARE(s.count, QString());
    QCOMPARE(s.lines, QString());
    QVERIFY(beeps.beeps >= 1);
  }

  // A preview too large for memory to convert is told in the pane as a failed conversion is, and the window
  // goes on: settings that fit preview again. The change runs in a child whose address space can grow by only
  // half the text, too little for the text in UTF-16 but room enough to read it again once that failed.
  void APreviewTooLargeForMemoryIsToldAndTheWindowGoesOn() {
    if (!kAddressLimitWorks) QSKIP("the address sanitizer takes no address-space limit");
    FreshWindow(app_);
    std::string bytes;
    while (bytes.size() < (size_t{48} << 20)) bytes += "\xC3\xA9t\xC3\xA9 ";
    const String text(std::move(bytes), Encodings::UTF8());
    ChildRun run;
    Ask(BetterEncodingStuff::Get(ToString("UTF-8")), text, false, "", [&](WinSettings* w) {
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-8"));
      run = RunUnderAddressLimit(static_cast<uint64_t>(text.LenB() / 2), [&] {
        BoxRecorder beeps;
        auto shown = [&] {
          return w->efView->toPlainText().left(80).toStdString() + "|" + (w->pbOK->isEnabled() ? "ok" : "no") +
                 "|" + w->stCharCount->text().toStdString() + "|" + std::to_string(beeps.beeps);
        };
        w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-16"));
        const std::string failed = shown();
        w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-8"));
        return failed + "\n" + shown();
      });
      return Click::Cancel;
    });
    QVERIFY2(run.exited, qPrintable(QString("the child died of signal %1").arg(run.signal)));
    QVERIFY2(run.code != kNoLimit, "no address-space limit could be set");
    QVERIFY2(run.code == 0, run.out.c_str());
    const std::string count = ": " + std::to_string(text.LenB() / 6 * 4) + " chars";
    const std::string start = QString::fromUtf8("\u00E9t\u00E9 ").repeated(20).toStdString();
    QCOMPARE(run.out, "<There is not enough memory to convert it.>\n<Error in conversion>|no||1\n" + start + "|ok|" +
                          count + "|1");
  }

  void SettingsThatCannotConvertShowTheRawPreview() {
    FreshWindow(app_);
    BoxRecorder beeps;
    const Shown s = Preview(String("a\nb"), false, "UTF-8", "UTF-16", [](WinSettings* w) {
      w->Result->pTo = nullptr;
      w->ckRoundTrip->click();
    });
    QCOMPARE(s.pane, QStringLiteral("a\nb"));
    QVERIFY(!s.ok);
    QCOMPARE(s.lines, QStringLiteral("The text has LF (Unix) line endings."));
    QCOMPARE(s.count, QStringLiteral(": 3 chars"));
    QCOMPARE(beeps.beeps, 0);
  }

  void RoundTripOnAndOff_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("roundTrip");
    QTest::addColumn<QString>("pane");
    QTest::addRow("utf16 on") << "UTF-16" << true << QString::fromUtf8("h\u00E9");
    // The target's own bytes: 00 68 00 E9 with the zero bytes made blanks reads as U+2068 U+20E9.
    QTest::addRow("utf16 off") << "UTF-16" << false << QString::fromUtf8("\u2068\u20E9");
    QTest::addRow("latin1 off") << "ISO Latin1 (ISO-8859-1)" << false << QString::fromUtf8("h\u00E9");
  }
  void RoundTripOnAndOff() {
    QFETCH(QString, to);
    QFETCH(bool, roundTrip);
    QFETCH(QString, pane);
    FreshWindow(app_);
    const Shown s = Preview(String("h\u00E9"), false, "UTF-8", to, [roundTrip](WinSettings* w) {
      if (w->ckRoundTrip->isChecked() != roundTrip) w->ckRoundTrip->click();
    });
    QCOMPARE(s.pane, pane);
    QCOMPARE(s.count, QStringLiteral(": 2 chars"));
    QVERIFY(s.ok);
  }

  void LineEndingTexts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("lines");
    QTest::addRow("none") << QByteArray("one line") << "The text has no lines.";
    QTest::addRow("lf") << QByteArray("a\nb\n") << "The text has LF (Unix) line endings.";
    QTest::addRow("cr") << QByteArray("a\rb\r") << "The text has CR (Mac) line endings.";
    QTest::addRow("crlf") << QByteArray("a\r\nb\r\n") << "The text has CRLF (Windows) line endings.";
    QTest::addRow("mixed") << QByteArray("a\r\nb\nc") << "Mixed line endings found! This is usually bad.";
  }
  void LineEndingTexts() {
    QFETCH(QByteArray, text);
    QFETCH(QString, lines);
    FreshWindow(app_);
    QString converted;
    // A line conversion changes the preview, not the analysis of the source.
    const Shown s = Preview(String(text.toStdString()), false, "UTF-8", "UTF-8", [&](WinSettings* w) {
      w->pmLines->setCurrentIndex(3);
      converted = w->efView->toPlainText();
    });
    QCOMPARE(s.lines, lines);
  }

  // ---- History ----

  void FirstRunWithoutAFile() {
    WinSettings* w = FreshWindow(app_);
    bool enabled = true;
    Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      enabled = w->pmHistory->isEnabled();
      return Click::OK;
    });
    QVERIFY(!enabled);
    QCOMPARE(w->pmHistory->count(), 1);
    Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      enabled = w->pmHistory->isEnabled();
      return Click::Cancel;
    });
    QVERIFY(enabled);
  }

  void NineOKsLeaveEightAndARepeatMovesToTheEnd() {
    WinSettings* w = FreshWindow(app_);
    const QStringList targets = {"UTF-8", "UTF-16", "UTF-16-LE", "UTF-32", "UTF-32-LE"};
    QStringList names;
    for (int n = 0; n < 9; ++n) {
      const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
        w->cbTo->setCurrentIndex(RowOf(w->cbTo, targets[n % 5]));
        w->pmLines->setCurrentIndex(n / 5 + 1);
        return Click::OK;
      });
      names << ToQString(a.result->Name());
    }
    QCOMPARE(Rows(w->pmHistory), names.mid(1));
    // Every use starts from the newest row.
    QString startTarget;
    Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      startTarget = w->cbTo->currentText();
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, targets[3]));
      w->pmLines->setCurrentIndex(1);
      return Click::OK;
    });
    QCOMPARE(startTarget, targets[8 % 5]);
    QStringList expected = names.mid(1);
    expected.removeAll(names[3]);
    expected << names[3];
    QCOMPARE(Rows(w->pmHistory), expected);
  }

  void LetterCaseDuplicatesCountAsOne() {
    WriteHistory("utf-8 to utf-16-le\rUTF-8 TO UTF-16-LE\rUTF-8 to UTF-32\r");
    WinSettings* w = FreshWindow(app_);
    QCOMPARE(Rows(w->pmHistory), QStringList({"utf-8 to utf-16-le", "UTF-8 to UTF-32"}));
    Ask(nullptr, kASCII, false, "", [](WinSettings* w) {
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-16-LE"));
      return Click::OK;
    });
    QCOMPARE(Rows(w->pmHistory), QStringList({"UTF-8 to UTF-32", "UTF-8 to UTF-16-LE"}));
  }

  // A name that no longer resolves (a custom encoding since removed) stays in the history and in the file.
  void UnresolvableNameStays() {
    WriteHistory("Base 64, Gone Away to UTF-16\r");
    WinSettings* w = FreshWindow(app_);
    Ask(nullptr, kASCII, false, "", [](WinSettings* w) {
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-32"));
      w->pmPre->setCurrentIndex(0);
      return Click::OK;
    });
    QCOMPARE(Rows(w->pmHistory), QStringList({"Base 64, Gone Away to UTF-16", "UTF-8 to UTF-32"}));
    w->SaveHistory();
    QCOMPARE(TempFolder::Read(HistoryPath()), std::string("Base 64, Gone Away to UTF-16\rUTF-8 to UTF-32\r"));
  }

  void MoreThanEightLinesReadBackUntilTheNextOK() {
    std::string file;
    const char* targets[] = {"UTF-8", "UTF-16", "UTF-16-LE", "UTF-32", "UTF-32-LE"};
    for (int n = 0; n < 10; ++n)
      file += std::string("UTF-8 to ") + targets[n % 5] + (n >= 5 ? ", LF (Unix)" : "") + "\r";
    file += "unfinished line";
    WriteHistory(file);
    WinSettings* w = FreshWindow(app_);
    QCOMPARE(w->pmHistory->count(), 10);
    QCOMPARE(w->pmHistory->itemText(9), QStringLiteral("UTF-8 to UTF-32-LE, LF (Unix)"));
    Ask(nullptr, kASCII, false, "");
    QCOMPARE(w->pmHistory->count(), 8);
    QCOMPARE(w->pmHistory->itemText(7), QStringLiteral("UTF-8 to UTF-32-LE, LF (Unix)"));
    QCOMPARE(w->pmHistory->itemText(0), QStringLiteral("UTF-8 to UTF-16-LE"));
  }

  void SavedFileHoldsEachRowAndACR() {
    WinSettings* w = FreshWindow(app_);
    w->SaveHistory();
    QCOMPARE(TempFolder::Read(HistoryPath()), std::string());
    Ask(nullptr, kASCII, false, "", [](WinSettings* w) {
      w->cbTo->setCurrentIndex(RowOf(w->cbTo, "UTF-16"));
      return Click::OK;
    });
    Ask(nullptr, kASCII, false, "");
    w->SaveHistory();
    QCOMPARE(TempFolder::Read(HistoryPath()), std::string("UTF-8 to UTF-16\r"));
  }
};

TALLOWBY_QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
