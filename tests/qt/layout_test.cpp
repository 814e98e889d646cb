// Every window's settings and its controls' places and sizes, without screenshots: the geometry Qt gives
// the widgets, at the design size and after the window is resized.

#include "QtTestMain.h"

#include "helpers/BlarghField.h"
#include "helpers/SpecialWindow.h"
#include "helpers/WinErrList.h"

#include <QMenuBar>
#include <QScrollBar>

// Each slot checks a window through its content area and the geometry of widgets placed in it,
// before and after a resize.
class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void FeedbackWindow() {
    WinErrList* w = WinErrList::Shared();
    QCOMPARE(w->windowTitle(), QStringLiteral("Feedback"));
    QVERIFY(!w->isVisible());
    QVERIFY(w->menuBar() != nullptr);
    // All three frame buttons are present, and the window is not modal, so other windows stay
    // usable while Feedback is shown.
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->windowModality(), Qt::NonModal);

    w->show();
    // Sizes are compared only once the window is exposed, after it has its real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Content()->size(), QSize(300, 300));
    BlarghField* pane = w->EditField1;
    QCOMPARE(pane->parentWidget(), w->Content());
    // The pane is 301 x 286 inside the 300 x 300 content area. That is one pixel past the right
    // edge and 14 short of the bottom.
    QCOMPARE(pane->geometry(), QRect(0, 0, 301, 286));
    QVERIFY(pane->isReadOnly());
    QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(pane->font().pointSizeF(), 10.0);
    QVERIFY(pane->tabChangesFocus());
    QCOMPARE(pane->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QCOMPARE(pane->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));

    // Locked to all four edges: it grows with the window.
    w->resize(w->width() + 40, w->height() + 30);
    // The resize takes effect asynchronously, so QTRY_COMPARE retries until the content reaches
    // 340 x 330 or times out.
    QTRY_COMPARE(w->Content()->size(), QSize(340, 330));
    // Both growths carry over to the pane: 301 + 40 = 341 wide and 286 + 30 = 316 high.
    QCOMPARE(pane->geometry(), QRect(0, 0, 341, 316));

    w->resize(10, 10);
    // A 10 x 10 request is held at a 64 x 64 content area.
    QTRY_COMPARE(w->Content()->size(), QSize(64, 64));
    w->close();
  }

  // What each lock does, on a window made for the purpose.
  void Locks_data() {
    // Each row gives the lock flags as an int and the control's expected rectangle once the window
    // has grown by 100 x 60.
    QTest::addColumn<int>("locks");
    QTest::addColumn<QRect>("grown");
    const QRect design(20, 30, 50, 40);
    QTest::addRow("none") << int(SpecialWindow::LockNone) << design;
    QTest::addRow("left top") << int(SpecialWindow::LockLeft | SpecialWindow::LockTop) << design;
    // A right lock keeps the gap to the right edge, so x moves by the full 100. A bottom lock
    // moves y by 60. A pair of opposite locks stretches the control instead: width 50 + 100 = 150,
    // and with all four locks height 40 + 60 = 100.
    QTest::addRow("right") << int(SpecialWindow::LockRight) << design.translated(100, 0);
    QTest::addRow("bottom") << int(SpecialWindow::LockBottom) << design.translated(0, 60);
    QTest::addRow("right bottom") << int(SpecialWindow::LockRight | SpecialWindow::LockBottom)
                                  << design.translated(100, 60);
    QTest::addRow("left right") << int(SpecialWindow::LockLeft | SpecialWindow::LockRight)
                                << QRect(20, 30, 150, 40);
    QTest::addRow("all") << int(SpecialWindow::LockAll) << QRect(20, 30, 150, 100);
  }
  void Locks() {
    QFETCH(int, locks);
    QFETCH(QRect, grown);
    // W stores locks in its constructor because CreateControls reads it when it places c.
    struct W : SpecialWindow {
      int locks;
      QWidget* c = nullptr;
      explicit W(int l) : locks(l) {}
      void Layout() override { SetContentSize(200, 150); }
      void CreateControls() override {
        c = new QWidget();
        Place(c, 20, 30, 50, 40, locks);
      }
    };
    auto* w = SpecialWindow::Make<W>(locks);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Content()->size(), QSize(200, 150));
    QCOMPARE(w->c->geometry(), QRect(20, 30, 50, 40));
    w->resize(w->width() + 100, w->height() + 60);
    QTRY_COMPARE(w->Content()->size(), QSize(300, 210));
    QCOMPARE(w->c->geometry(), grown);
    // LayoutTest has no cleanup, so each slot deletes the window it made.
    delete w;
  }

  void FixedSizeWindowsDoNotResize() {
    struct W : SpecialWindow {
      void Layout() override {
        InstallMenuBar1();
        SetContentSize(291, 361);
        SetResizable(false);
      }
    };
    auto* w = SpecialWindow::Make<W>();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Content()->size(), QSize(291, 361));
    // Equal minimum and maximum sizes are how SetResizable(false) shows in Qt.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    delete w;
  }
};

TALLOWBY_QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
