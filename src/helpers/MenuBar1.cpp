/*
 * Builds the shared main menus once from three tables and wires every menu so that opening it runs
 * the enabling pass and choosing an item dispatches the item's object name. An application-wide
 * event filter also runs that pass before a modified shortcut is matched. Each window's bar from
 * NewBar shows these same menu objects.
 */
#include "helpers/MenuBar1.h"

#include "helpers/MenuHandlers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSignalBlocker>

MenuBar1* MenuBar1::Shared() { return Instance<MenuBar1>(false); }

void MenuBar1::Release() { Instance<MenuBar1>(true); }

MenuBar1::MenuBar1() {
  Untitled0();
  Untitled1();
  Untitled3();
  // The connections are made after the three builders, so they reach every menu added.
  for (QMenu* m : Menus()) {
    connect(m, &QMenu::aboutToShow, this, &MenuBar1::EnableMenuItems);
    connect(m, &QMenu::triggered, this, &MenuBar1::Triggered);
  }
  // Without an application object there is nothing to filter, so the hook is skipped.
  if (qApp != nullptr) qApp->installEventFilter(this);
}

void MenuBar1::Untitled0() {
  AddMenu("FileMenu", "&File");
  AddItem("FileMenu", "FileClose", Kind::MenuItem, "Close", "Ctrl+W", true);
  AddItem("FileMenu", "UntitledMenu4", Kind::MenuItem, "-", "", true);
  AddItem("FileMenu", "FileQuit", Kind::QuitMenuItem, "Quit", "Ctrl+Q", true);
}

void MenuBar1::Untitled1() {
  AddMenu("EditMenu", "&Edit");
  AddItem("EditMenu", "EditUndo", Kind::MenuItem, "&Undo", "Ctrl+Z", true);
  AddItem("EditMenu", "UntitledMenu3", Kind::MenuItem, "-", "", true);
  AddItem("EditMenu", "EditCut", Kind::MenuItem, "Cu&t", "Ctrl+X", true);
  AddItem("EditMenu", "EditCopy", Kind::MenuItem, "&Copy", "Ctrl+C", true);
  AddItem("EditMenu", "EditPaste", Kind::MenuItem, "&Paste", "Ctrl+V", true);
  AddItem("EditMenu", "EditClear", Kind::MenuItem, "Clear", "", true);
  AddItem("EditMenu", "EditSelectAll", Kind::MenuItem, "Select All", "Ctrl+A", true);
}

void MenuBar1::Untitled3() {
  // The roles put these items into the application menu where the platform has one (macOS); elsewhere the
  // Tallowby menu itself stays in the bar.
  AddMenu("TallowbyMenu", "Tallowby");
  AddItem("TallowbyMenu", "ToolsAboutTallowby", Kind::AppleMenuItem, "About", "", true, QAction::AboutRole);
  AddItem("TallowbyMenu", "ToolsUpgrades", Kind::AppleMenuItem, "Detects Upgrades On Launch", "", true,
          QAction::ApplicationSpecificRole)
      ->setCheckable(true);  // its check mark is the version check's switch
  AddItem("TallowbyMenu", "FileSupport", Kind::AppleMenuItem, "Get User Support...", "", true,
          QAction::ApplicationSpecificRole);
}

QMenuBar* MenuBar1::NewBar(QWidget* window) const {
  auto* bar = new QMenuBar(window);
  for (QMenu* m : Menus()) bar->addMenu(m);
  return bar;
}

void MenuBar1::EnableMenuItems() {
  // Each pass first re-enables the AutoEnable items, so a disable made by a handler in an earlier
  // pass does not carry over for them.
  for (QAction* a : AllItems()) {
    if (AutoEnable(a)) a->setEnabled(true);
  }
  auto* app = dynamic_cast<MenuHandlers*>(QCoreApplication::instance());
  if (app != nullptr) app->Event_EnableMenuItems();
  auto* window = dynamic_cast<MenuHandlers*>(MenuDispatch::FrontWindow());
  // The comparison keeps the same handler from running twice when the application object is also
  // what the front window resolves to.
  if (window != nullptr && window != app) window->Event_EnableMenuItems();
}

void MenuBar1::Triggered(QAction* item) {
  // Check marks change only through the handlers, so undo the toggle Qt made on its own.
  if (item->isCheckable()) {
    QSignalBlocker block(item);
    // Blocking the item's signals keeps this reversal from emitting toggled and changed again.
    item->setChecked(!item->isChecked());
  }
  MenuDispatch::Run(item->objectName());
}

bool MenuBar1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only key presses with Ctrl, Meta or Alt run the pass, so plain typing does not.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) EnableMenuItems();
  }
  // Returning false lets the event go on to its target.
  return false;
}
