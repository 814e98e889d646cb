#pragma once
// The about window: the product's name and version, one sentence on what it is for, and the build's
// development number.

#include "helpers/SpecialWindow.h"

#include <QPointer>

class QLabel;

class WinAbout : public SpecialWindow {
  Q_OBJECT

 public:
  // The about window, created (and shown) when there is none. Closing it ends it.
  static WinAbout* Shared();

  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  QLabel* st = nullptr;

  void StaticText2_Open();
  void st_Open();
  bool StaticText3_MouseDown(int x, int y);
  void StaticText3_MouseUp(int x, int y);

 protected:
  void Layout() override;
  void CreateControls() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _CreateControls0();
};
