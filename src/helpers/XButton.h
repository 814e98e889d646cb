#pragma once
// The push button of the settings and batch windows; passes its open notification on as Open.

#include "helpers/SpecialWindow.h"

#include <QPushButton>

class XButton : public QPushButton, public ControlOpen {
  Q_OBJECT

 public:
  explicit XButton(const QString& caption = QString(), QWidget* parent = nullptr) : QPushButton(caption, parent) {}
  void Event_Open() override { emit Open(); }

 signals:
  void Open();
};
