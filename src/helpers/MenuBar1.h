#pragma once
// The main menu bar. Its menus and items exist once; every window that installs it gets its own QMenuBar over
// these same menus, so check marks and enabling are the same in every window.

#include "helpers/MenuBarBase.h"

class QMenuBar;
class QWidget;

class MenuBar1 : public MenuBarBase {
  Q_OBJECT

 public:
  // The shared instance, built on first use.
  static MenuBar1* Shared();
  // Discards the shared instance; the application object does this before it goes.
  static void Release();

  // A menu bar for one window, showing the shared menus.
  QMenuBar* NewBar(QWidget* window) const;

  // The enabling pass: items with AutoEnable become enabled, then the application and the front window adjust
  // them. Runs before a menu opens and before a shortcut is matched.
  void EnableMenuItems();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MenuBarBase;
  MenuBar1();
  void Untitled0();
  void Untitled1();
  void Untitled3();
  void Triggered(QAction* item);
};
