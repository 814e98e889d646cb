// The two menu bars: items, texts, shortcuts, order, roles, the shared actions, enabling and dispatch.

#include "QtTestMain.h"
#include "WindowSupport.h"

#include "helpers/MenuBar1.h"
#include "helpers/MenuBar2.h"
#include "helpers/SpecialWindow.h"
#include "helpers/WinErrList.h"

#include <QLineEdit>
#include <QMenuBar>

namespace {

// Row holds one expected menu item: its object name, text, shortcut, auto-enable flag and menu
// role.
struct Row {
  const char* name;
  const char* text;  // "-" for a separator
  const char* shortcut;
  bool autoEnable;
  QAction::MenuRole role;
};

// CompareMenu compares the item count before the loop. A mismatch returns early, so items[i++]
// never reads past the end of the list.
void CompareMenu(QMenu* menu, const QString& title, std::initializer_list<Row> rows) {
  QVERIFY(menu != nullptr);
  QCOMPARE(menu->title(), title);
  const QList<QAction*> items = menu->actions();
  QCOMPARE(items.size(), qsizetype(rows.size()));
  int i = 0;
  for (const Row& r : rows) {
    QAction* a = items[i++];
    QCOMPARE(a->objectName(), QString(r.name));
    if (QString(r.text) == "-") {
      QVERIFY2(a->isSeparator(), r.name);
    } else {
      QVERIFY2(!a->isSeparator(), r.name);
      QCOMPARE(a->text(), QString(r.text));
    }
    // A separator's shortcut is given as "", which yields an empty QKeySequence to compare
    // against.
    QCOMPARE(a->shortcut(), QKeySequence(QString(r.shortcut)));
    // The auto-enable flag tells which items the enabling pass touches;
    // EnablingLeavesTheToolsAlone shows its effect.
    QCOMPARE(MenuBarBase::AutoEnable(a), r.autoEnable);
    QCOMPARE(a->menuRole(), r.role);
  }
}

// A plain window with a bar, a text field and handlers that note what reached them.
class Probe : public SpecialWindow {
 public:
  // Menu handlers added in the slots append a tag to reached, so a slot can tell which handler a
  // command reached and in what order.
  QStringList reached;
  QLineEdit* field = nullptr;
  // Layout reads closeBox and passes it to SetFrame, so it must be set before Layout runs.
  bool closeBox = true;

 protected:
  void Layout() override {
    InstallMenuBar1();
    setWindowTitle("Probe");
    SetContentSize(200, 100);
    SetFrame(Frame::Document, closeBox, true, true);
  }
  void CreateControls() override {
    field = new QLineEdit();
    Place(field, 10, 10, 100, 22, LockLeft | LockTop);
  }
};

class ProbeNoClose : public Probe {
 public:
  // ProbeNoClose sets closeBox in its constructor so that Layout already sees false.
  ProbeNoClose() { closeBox = false; }
};

}  // namespace

// cleanup deletes the windows after every slot, so each slot's front-window checks start with none
// of the earlier Probes.
class MenusTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { DeleteWindows(); }

  void MainBarMenusInOrder() {
    MenuBar1* bar = MenuBar1::Shared();
    const QList<QMenu*> menus = bar->Menus();
    // The main bar holds exactly three menus, in the order File, Edit, Tallowby.
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[0]->objectName(), QStringLiteral("FileMenu"));
    QCOMPARE(menus[1]->objectName(), QStringLiteral("EditMenu"));
    QCOMPARE(menus[2]->objectName(), QStringLiteral("TallowbyMenu"));
    const auto none = QAction::NoRole;
    CompareMenu(bar->Menu("FileMenu"), "&File",
                {{"FileClose", "Close", "Ctrl+W", true, none},
                 {"UntitledMenu4", "-", "", true, none},
                 {"FileQuit", "Quit", "Ctrl+Q", true, QAction::QuitRole}});
    CompareMenu(bar->Menu("EditMenu"), "&Edit",
                {{"EditUndo", "&Undo", "Ctrl+Z", true, none},
                 {"UntitledMenu3", "-", "", true, none},
                 {"EditCut", "Cu&t", "Ctrl+X", true, none},
                 {"EditCopy", "&Copy", "Ctrl+C", true, none},
                 {"EditPaste", "&Paste", "Ctrl+V", true, none},
                 {"EditClear", "Clear", "", true, none},
                 {"EditSelectAll", "Select All", "Ctrl+A", true, none}});
    CompareMenu(bar->Menu("TallowbyMenu"), "Tallowby",
                {{"ToolsAboutTallowby", "About", "", true, QAction::AboutRole},
                 {"ToolsUpgrades", "Detects Upgrades On Launch", "", true, QAction::ApplicationSpecificRole},
                 {"FileSupport", "Get User Support...", "", true, QAction::ApplicationSpecificRole}});
  }

  // The Tools items are made with auto-enable off, while the separators between them keep it on.
  void ToolsMenuInOrder() {
    const auto none = QAction::NoRole;
    QMenu* tools = MenuBar2::Shared()->MenuByCaption("Tools");
    QCOMPARE(tools, MenuBar2::Shared()->Menu("ToolsMenu"));
    CompareMenu(tools, "Tools",
                {{"ToolsRepairUTF8", "Repair UTF-8 Files", "", false, none},
                 {"UntitledMenu1", "-", "", true, none},
                 {"ToolsVerifyUnicode", "Verify Unicode Files", "", false, none},
                 {"ToolsVerifyUnicodeXML", "Verify Unicode XML Files", "", false, none},
                 {"ToolsDetectUni", "Detect Unicode Encoding", "", false, none},
                 {"ToolsGuessXMLEncoding", "Detect Unicode XML Encoding", "", false, none},
                 {"UntitledMenu0", "-", "", true, none},
                 {"ToolsRemoveOriginals", "Remove Old Originals", "", false, none}});
  }

  // On Linux there is no application menu, so the product menu stays in every bar.
  void ProductMenuStaysVisible() {
    App::Instance()->Event_Open();
    QVERIFY(App::Instance()->TallowbyMenu()->isVisible());
    auto* w = SpecialWindow::Make<Probe>();
    QVERIFY(w->menuBar()->actions().contains(App::Instance()->TallowbyMenu()));
  }

  void EveryWindowSharesTheSameItems() {
    auto* a = SpecialWindow::Make<Probe>();
    auto* b = SpecialWindow::Make<Probe>();
    // Each window gets its own QMenuBar, but both hold the same QAction objects. Checking an item
    // in one window therefore checks it in every window.
    QVERIFY(a->menuBar() != b->menuBar());
    QCOMPARE(a->menuBar()->actions(), b->menuBar()->actions());
    // The three actions are the three menus of MenuBar1.
    QCOMPARE(a->menuBar()->actions().size(), 3);
    QAction* upgrades = App::Instance()->ToolsUpgrades();
    QCOMPARE(upgrades, MenuBar1::Shared()->Item("ToolsUpgrades"));
    const bool before = upgrades->isChecked();
    // Triggering the checkable item twice returns it to its first state, so later slots see the
    // value they started with.
    upgrades->trigger();
    QCOMPARE(upgrades->isChecked(), !before);
    upgrades->trigger();
    QCOMPARE(upgrades->isChecked(), before);
  }

  void CloseIsEnabledOnlyWithAVisibleWindowThatHasACloseBox() {
    QAction* close = App::Instance()->FileClose();
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(!close->isEnabled());  // no window shown

    auto* front = SpecialWindow::Make<Probe>();
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(close->isEnabled());

    auto* noClose = SpecialWindow::Make<ProbeNoClose>();
    // The front window decides: noClose is in front and has no close box, so Close is disabled
    // although the Probe behind it has one.
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(!close->isEnabled());

    noClose->hide();  // a hidden window in front does not count
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(close->isEnabled());

    // Run returns true when some handler takes the command. QTRY_VERIFY allows the close, or a
    // later deletion, to take effect.
    QVERIFY(MenuDispatch::Run("FileClose"));
    QTRY_VERIFY(!front->isVisible() || QPointer<Probe>(front).isNull());
  }

  // The enabling pass runs before a shortcut is matched, so Ctrl+W works although no menu was opened.
  void CloseShortcutSeesTheNewWindow() {
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(!App::Instance()->FileClose()->isEnabled());
    QPointer<Probe> w = SpecialWindow::Make<Probe>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // No menu is opened before the key press, yet FileClose is enabled afterwards and the window
    // goes away.
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(App::Instance()->FileClose()->isEnabled());
    QTRY_VERIFY(w.isNull());
  }

  // Quit closes every window, hidden ones too, and stops when one refuses.
  void QuitClosesHiddenWindowsUnlessOneRefuses() {
    // Keeper is declared in WindowSupport.h. After one refused quit, asked holds a single entry
    // and Quitting stays false, so nothing is torn down.
    QPointer<Keeper> keeper = SpecialWindow::Make<Keeper>();
    keeper->refuse = true;
    QVERIFY(!SpecialWindow::QuitProgram());
    QVERIFY(!SpecialWindow::Quitting());
    QCOMPARE(keeper->asked, QList<bool>{true});
    keeper->refuse = false;
    // Quitting again, through the menu command this time, succeeds; sending DeferredDelete events
    // lets keeper's QPointer read null.
    QVERIFY(MenuDispatch::Run("FileQuit"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(keeper.isNull());
  }

  // The enabling pass of MenuBar1 leaves the MenuBar2 items as they are, so a disabled tool stays
  // disabled. The slot then enables the tool again for later slots.
  void EnablingLeavesTheToolsAlone() {
    QAction* repair = MenuBar2::Shared()->Item("ToolsRepairUTF8");
    repair->setEnabled(false);
    MenuBar1::Shared()->EnableMenuItems();
    QVERIFY(!repair->isEnabled());
    repair->setEnabled(true);
    // Each MenuBar1 item is turned off and must come back on after one pass. FileClose is left out
    // because its state depends on the windows shown.
    for (const char* name : {"FileQuit", "EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear",
                             "EditSelectAll", "ToolsAboutTallowby", "ToolsUpgrades", "FileSupport"}) {
      QAction* item = MenuBar1::Shared()->Item(name);
      item->setEnabled(false);
      MenuBar1::Shared()->EnableMenuItems();
      QVERIFY2(item->isEnabled(), name);
    }
  }

  // The focused control first, then its window, then the application, then built-in editing.
  void CommandsGoToTheFocusedControlThenTheWindow() {
    auto* w = SpecialWindow::Make<Probe>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->field->setFocus();
    w->field->setText("abc");
    // A handler that returns true consumes the command, so the field's own Clear never runs and
    // "abc" stays.
    w->AddMenuHandler("EditClear", [w] { w->reached << "window"; return true; });
    QVERIFY(MenuDispatch::Run("EditClear"));
    QCOMPARE(w->reached, QStringList{"window"});
    QCOMPARE(w->field->text(), QStringLiteral("abc"));

    QVERIFY(MenuDispatch::Run("EditSelectAll"));  // nobody binds it: the field's own editing
    QCOMPARE(w->field->selectedText(), QStringLiteral("abc"));

    // This handler returns false, which passes EditClear on to the focused field, so the field's
    // text is cleared.
    w->AddMenuHandler("EditClear", [w] { w->reached << "declined"; return false; });
    QVERIFY(MenuDispatch::Run("EditClear"));  // declined by the window, done by the field
    QCOMPARE(w->field->text(), QString());
    // Run returns false when no handler and no built-in editing takes the command.
    QVERIFY(!MenuDispatch::Run("ToolsRepairUTF8"));
  }

  void ToolItemsChosenFromThePopUpReachTheWindow() {
    auto* w = SpecialWindow::Make<Probe>();
    w->AddMenuHandler("ToolsDetectUni", [w] { w->reached << "detect"; return true; });
    QMenu* tools = MenuBar2::Shared()->MenuByCaption("Tools");
    // The timer fires while the popup is open. It picks the item and presses Return, so reached is
    // already filled when PopUp returns.
    QTimer::singleShot(0, [tools] {
      tools->setActiveAction(MenuBar2::Shared()->Item("ToolsDetectUni"));
      QTest::keyClick(tools, Qt::Key_Return);
    });
    MenuBar2::Shared()->PopUp(tools, w, w->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(w->reached, QStringList{"detect"});
  }

  void ApplicationHandlersAreBoundByName() {
    // Each of these commands must have a handler bound on App under its object name.
    for (const char* name : {"FileSupport", "FileClose", "ToolsUpgrades", "ToolsAboutTallowby"})
      QVERIFY2(App::Instance()->HasMenuHandler(name), name);
    QUrl opened;
    // OpenURL is replaced so that nothing is opened outside the test; the lambda only records the
    // URL it is given.
    App::Instance()->OpenURL = [&opened](const QUrl& url) { opened = url; return true; };
    QVERIFY(MenuDispatch::Run("FileSupport"));
    QCOMPARE(opened, QUrl("mailto:support@example.invalid"));
  }
};

TALLOWBY_QTEST_MAIN(MenusTest)
#include "menus_test.moc"
