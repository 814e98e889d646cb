#pragma once
// The holder of the batch window's Tools menu; never installed as a window's menu bar.

#include "helpers/MenuBarBase.h"

class QPoint;
class QWidget;

class MenuBar2 : public MenuBarBase {
  Q_OBJECT

 public:
  static MenuBar2* Shared();
  static void Release();

  // Pops the menu up at a screen point; the chosen item runs through the window's menu handlers.
  void PopUp(QMenu* menu, QWidget* window, const QPoint& globalPos);

 private:
  friend class MenuBarBase;
  MenuBar2();
  void Untitled1();
};
