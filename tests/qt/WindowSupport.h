#pragma once
// Windows that the tests of window handling share.

#include "helpers/SpecialWindow.h"

#include <QList>

// Refuses to close (or only hides) and notes whether the program was quitting.
class Keeper : public SpecialWindow {
 public:
  bool refuse = false;
  QList<bool> asked;

 protected:
  void Layout() override { SetVisibleOnOpen(false); }
  bool Event_CancelClose(bool appQuitting) override {
    asked << appQuitting;
    return refuse;
  }
};
