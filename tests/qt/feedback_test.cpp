// The feedback window's protocol around a run, and the pane's own Select All.

#include "QtTestMain.h"

#include "helpers/BlarghField.h"
#include "helpers/TallowbyStuff.h"
#include "helpers/WinErrList.h"

namespace {
// Going through Shared() creates the window when none exists, so this also works right after
// Discard.
QString PaneText() { return WinErrList::Shared()->Text(); }

// Starts every case from a fresh window, as after the user closed it.
void Discard() {
  // The QPointer turns null once the widget is deleted, which proves that close destroyed the
  // shared window.
  QPointer<WinErrList> w = WinErrList::Shared();
  w->close();
  // The deletion after close runs as a deferred delete; flushing those events here lets the null
  // check pass inside the same call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(w.isNull());
}
}  // namespace

class FeedbackTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { Discard(); }

  void CreatedHiddenAndEmpty() {
    WinErrList* w = WinErrList::Shared();
    QVERIFY(!w->isVisible());
    QCOMPARE(PaneText(), QString());
    // While the window lives, Shared returns the same instance.
    QCOMPARE(WinErrList::Shared(), w);
  }

  void NothingLoggedAndNoSummaryShowsNothing() {
    BoxRecorder rec;
    WinErrList::Shared()->StartList();
    // Nothing is logged and the summary is empty, so there is no window, no box and no beep.
    WinErrList::Shared()->EndList(String(""));
    QVERIFY(!WinErrList::Shared()->isVisible());
    QCOMPARE(rec.boxes.size(), size_t{0});
    QCOMPARE(rec.beeps, 0);
  }

  void NothingLoggedShowsTheSummaryBox() {
    BoxRecorder rec;
    WinErrList::Shared()->StartList();
    WinErrList::Shared()->EndList(String("All 4 files converted."));
    QVERIFY(!WinErrList::Shared()->isVisible());
    QCOMPARE(rec.boxes.size(), size_t{1});
    QCOMPARE(rec.boxes[0].text, QStringLiteral("All 4 files converted."));
    QCOMPARE(rec.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The summary box comes with exactly one beep.
    QCOMPARE(rec.beeps, 1);
  }

  void LoggedMessagesShowTheWindowAndNotTheSummary() {
    BoxRecorder rec;
    WinErrList::Shared()->StartList();
    TallowbyStuff::LogErrWin(String("/tmp/a.txt: Can't read file"));
    TallowbyStuff::LogErrWin(String("Käse <b>.txt: not UTF-8"));
    // Logging alone does not show the window; EndList shows it, and then no summary box appears.
    QVERIFY(!WinErrList::Shared()->isVisible());
    WinErrList::Shared()->EndList(String("All files converted."));
    QVERIFY(WinErrList::Shared()->isVisible());
    // Messages are joined by a blank line, and "<b>" stays as typed in the plain text rather than
    // acting as markup.
    QCOMPARE(WinErrList::Shared()->EditField1->toPlainText(), QStringLiteral("/tmp/a.txt: Can't read file\n\nKäse <b>.txt: not UTF-8"));
    QCOMPARE(rec.boxes.size(), size_t{0});
  }

  void MessagesInOtherEncodingsReadByTheirTag() {
    WinErrList::Shared()->StartList();
    // The explicit lengths keep the zero bytes; each message is read by its own tag before it
    // joins the pane.
    WinErrList::Shared()->ListError(String(std::string("\xC4pfel", 5), Encodings::ISOLatin1()));
    WinErrList::Shared()->ListError(String(std::string("\xE4\x00\x20\x00", 4), Encodings::UTF16LE()));
    QCOMPARE(PaneText(), QStringLiteral("Äpfel\n\nä "));
  }

  void AStoppedRunKeepsItsMessagesForTheNext() {
    WinErrList::Shared()->StartList();
    TallowbyStuff::LogErrWin(String("first run"));
    // no EndList: the run stopped
    WinErrList::Shared()->StartList();
    TallowbyStuff::LogErrWin(String("second run"));
    WinErrList::Shared()->EndList(String("summary"));
    // Here the window was never shown, and the second StartList keeps the first run's text; once
    // the window is shown, StartList hides and empties it, as the next case checks.
    QCOMPARE(PaneText(), QStringLiteral("first run\n\nsecond run"));
  }

  void StartListEmptiesAVisibleWindow() {
    WinErrList::Shared()->StartList();
    TallowbyStuff::LogErrWin(String("old"));
    WinErrList::Shared()->EndList(String(""));
    QVERIFY(WinErrList::Shared()->isVisible());
    // StartList on a shown window hides it and clears the pane.
    WinErrList::Shared()->StartList();
    QVERIFY(!WinErrList::Shared()->isVisible());
    QCOMPARE(PaneText(), QString());
  }

  void AMessageToAVisibleWindowShowsAtOnce() {
    WinErrList* w = WinErrList::Shared();
    w->ListError(QStringLiteral("one"));
    w->EndList(String(""));
    // No StartList is called here; once EndList has shown the window, a later message appears in
    // the pane straight away.
    w->ListError(QStringLiteral("two"));
    QCOMPARE(w->EditField1->toPlainText(), QStringLiteral("one\n\ntwo"));
  }

  void ClosingDiscardsTheText() {
    WinErrList::Shared()->StartList();
    TallowbyStuff::LogErrWin(String("gone"));
    WinErrList::Shared()->EndList(String(""));
    // Closing destroys the window together with its text, so the next Shared() gives a fresh,
    // hidden and empty window.
    Discard();
    QCOMPARE(PaneText(), QString());
    QVERIFY(!WinErrList::Shared()->isVisible());
  }

  void TenThousandMessagesArriveInOrder() {
    WinErrList* w = WinErrList::Shared();
    w->StartList();
    for (int i = 0; i < 10000; ++i) w->ListError(QStringLiteral("message %1").arg(i));
    w->EndList(String(""));
    // Ten thousand messages must give ten thousand parts when split at the blank-line separator;
    // the first and last parts show that nothing was lost or reordered.
    const QStringList parts = w->EditField1->toPlainText().split(QStringLiteral("\n\n"));
    QCOMPARE(parts.size(), 10000);
    QCOMPARE(parts.first(), QStringLiteral("message 0"));
    QCOMPARE(parts.last(), QStringLiteral("message 9999"));
  }

  void SelectAllReachesTheEndOfMultiByteText() {
    BlarghField* pane = WinErrList::Shared()->EditField1;
    WinErrList::Shared()->ListError(QStringLiteral("日本語 😀 Grüße\n\nend"));
    WinErrList::Shared()->EndList(String(""));
    // The handler returns false here, yet the selection must still span the whole text, multi-byte
    // characters and the emoji included.
    QCOMPARE(pane->_editselectAll_Action(), false);
    // selectedText puts U+2029 between paragraphs; replacing it with a newline lets the selection
    // equal toPlainText.
    QCOMPARE(pane->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'), pane->toPlainText());
  }

  void SelectAllMenuCommandGoesToThePane() {
    WinErrList* w = WinErrList::Shared();
    w->ListError(QStringLiteral("Ünïcödé"));
    w->show();
    w->activateWindow();
    w->EditField1->setFocus();
    // The window must be active, with the pane focused, before the command is dispatched; Run
    // returns true here because the pane has an EditSelectAll handler.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(w->EditField1->HasMenuHandler("EditSelectAll"));
    QVERIFY(MenuDispatch::Run("EditSelectAll"));
    QCOMPARE(w->EditField1->textCursor().selectedText(), QStringLiteral("Ünïcödé"));
  }
};

TALLOWBY_QTEST_MAIN(FeedbackTest)
#include "feedback_test.moc"
