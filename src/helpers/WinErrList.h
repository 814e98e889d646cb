#pragma once
// The "Feedback" window: problems of a run collect in it while it is hidden, and it shows at the end of the
// run when anything was collected. A run is StartList, a ListError (TallowbyStuff::LogErrWin) per problem,
// then EndList with a summary.

#include "helpers/SpecialWindow.h"
#include "platform/String.h"

class BlarghField;

class WinErrList : public SpecialWindow {
  Q_OBJECT

 public:
  // The shared window, created hidden when there is none. Closing it discards it with its text.
  static WinErrList* Shared();

  // Hides the window; a visible one is emptied first, a hidden one keeps what it holds.
  void StartList();
  // Appends the message, one empty line after the one before; the window stays as it is.
  void ListError(const String& message);
  void ListError(const QString& message);
  // Shows the window when it holds anything; otherwise a non-empty summary goes to a beep box.
  void EndList(const String& summary);
  // What the pane holds, messages not yet shown included.
  QString Text();

  BlarghField* EditField1 = nullptr;

 protected:
  void Layout() override;
  void CreateControls() override;
  void showEvent(QShowEvent* event) override;

 private:
  void _CreateControls0();
  bool HasText() const;
  void Flush();

  // Messages wait here while the window is hidden: laying the pane out for each one costs far more than
  // the append, so the pane takes them in one go when it shows.
  QString pending_;
};
