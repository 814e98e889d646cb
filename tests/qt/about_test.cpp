// The about window, the About and Close menu actions, and exceptions that escape an event handler.

#include "QtTestMain.h"
#include "WindowSupport.h"

#include "app/WinAbout.h"
#include "helpers/MenuBar1.h"

#include <QAction>
#include <QLabel>

#include <stdexcept>

namespace {

// Throws from its event handler.
class Thrower : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("the handler failed");
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

}  // namespace

class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { DeleteWindows(); }

  void Labels() {
    App* app = App::Instance();
    app->setApplicationVersion("1.2.3");
    app->NonReleaseVersion = 7;
    WinAbout* w = WinAbout::Shared();
    QCOMPARE(w->windowTitle(), QStringLiteral("About Tallowby"));
    QCOMPARE(w->Content()->size(), QSize(329, 97));
    QCOMPARE(w->StaticText2->text(), QStringLiteral("Tallowby 1.2.3"));
    QCOMPARE(w->st->text(), QStringLiteral("dev: 7"));
    QVERIFY(w->st->alignment() & Qt::AlignRight);
    QVERIFY(w->StaticText1->text().startsWith("Tallowby, a small, standards compliant utility"));
    QVERIFY(w->StaticText1->text().endsWith("modern world.\n"));
    QVERIFY(!w->StaticText3->isVisible());
    for (QLabel* l : {w->StaticText1, w->StaticText2, w->StaticText3, w->st}) {
      QCOMPARE(l->textFormat(), Qt::PlainText);
    }
    QCOMPARE(WinAbout::Shared(), w);  // one at a time
  }

  // Were the link shown: a press turns it light blue, a release outside restores it and opens nothing.
  void TheHiddenLink() {
    App* app = App::Instance();
    QList<QUrl> opened;
    app->OpenURL = [&opened](const QUrl& u) {
      opened << u;
      return true;
    };
    app->ProductSite = "https://www.example.invalid/";
    WinAbout* w = WinAbout::Shared();
    QVERIFY(w->StaticText3_MouseDown(3, 3));
    QCOMPARE(w->StaticText3->palette().color(QPalette::WindowText), QColor(128, 128, 255));
    w->StaticText3_MouseUp(-1, 3);
    QCOMPARE(w->StaticText3->palette().color(QPalette::WindowText), QColor(5, 0, 109));
    QVERIFY(opened.isEmpty());
    w->StaticText3_MouseUp(3, 3);
    QCOMPARE(opened, QList<QUrl>{QUrl("https://www.example.invalid/plugin/")});
  }

  void AboutActionShowsTheWindowAndCloseEndsIt() {
    App* app = App::Instance();
    QVERIFY(app->_ToolsAboutTallowby_Action());
    QPointer<WinAbout> w = WinAbout::Shared();
    QVERIFY(w->isVisible());
    QCOMPARE(app->VisWindow(), w.data());
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(app->FileClose()->isEnabled());
    QVERIFY(app->_FileClose_Action());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(!app->FileClose()->isEnabled());
    QVERIFY(app->ToolsAboutTallowby()->isEnabled());
  }

  // Close and Quit reach the shared actions from the keyboard while the about window is in front.
  void CloseAndQuitKeysWhileTheAboutWindowIsInFront() {
    QPointer<WinAbout> w = WinAbout::Shared();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());

    // Quit closes the windows front to back: the about window, then the hidden one, which refuses, so
    // the quit stops there (and this test goes on).
    QPointer<Keeper> keeper = SpecialWindow::Make<Keeper>();
    keeper->refuse = true;
    w = WinAbout::Shared();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(keeper->asked, QList<bool>{true});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QVERIFY(!SpecialWindow::Quitting());
  }

  void UpgradesItemToggles() {
    App* app = App::Instance();
    const bool before = app->ToolsUpgrades()->isChecked();
    app->_ToolsUpgrades_Action();
    QCOMPARE(app->ToolsUpgrades()->isChecked(), !before);
    app->_ToolsUpgrades_Action();
    QCOMPARE(app->ToolsUpgrades()->isChecked(), before);
  }

  void SupportOpensAMailMessage() {
    App* app = App::Instance();
    QList<QUrl> opened;
    app->OpenURL = [&opened](const QUrl& u) {
      opened << u;
      return true;
    };
    app->_FileSupport_Action();
    QCOMPARE(opened, QList<QUrl>{QUrl("mailto:support@example.invalid")});
  }

  void OKCarriesOnAfterAnException() {
    BoxRecorder boxes;
    boxes.answer = QMessageBox::Ok;
    Thrower t;
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&t, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::sendPostedEvents(&t);
    QCOMPARE(boxes.boxes.size(), size_t(2));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("std::runtime_error found. Try to continue despite the error?\n\n"
                                                 "the handler failed"));
    QCOMPARE(boxes.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(boxes.boxes[1].text.startsWith("int found."));
    QVERIFY(boxes.beeps >= 2);
    QTest::qWait(10);  // the event loop still runs
  }

  // Last: ending the program ends every event loop of this process.
  void CancelEndsTheProgramWithAnError() {
    BoxRecorder boxes;
    boxes.answer = QMessageBox::Cancel;
    Thrower t;
    QEventLoop loop;
    QTimer::singleShot(0, &t, [&t] { QCoreApplication::postEvent(&t, new QEvent(QEvent::User)); });
    QTimer::singleShot(5000, &loop, [&loop] { loop.exit(99); });
    QCOMPARE(loop.exec(), 1);
    QCOMPARE(boxes.boxes.size(), size_t(1));
  }
};

TALLOWBY_QTEST_MAIN(AboutTest)
#include "about_test.moc"
