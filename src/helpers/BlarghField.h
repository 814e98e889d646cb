#pragma once
// The multi-line text pane of the feedback window and of the settings window's preview, with its own
// Select All handler for the window to bind under "editselectAll".

#include "helpers/MenuHandlers.h"
#include "helpers/SpecialWindow.h"

#include <QPlainTextEdit>

class BlarghField : public QPlainTextEdit, public MenuHandlers, public ControlOpen {
  Q_OBJECT

 public:
  explicit BlarghField(QWidget* parent = nullptr);

  // Selects from the start over as many characters as the text has bytes in UTF-8, which is never fewer
  // than it has characters, so the whole text. Returns false, so the command goes on to the window.
  bool _editselectAll_Action();

  void Event_Open() override { emit Open(); }

 signals:
  void Open();
};
