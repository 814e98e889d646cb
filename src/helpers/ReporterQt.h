#pragma once
// The reporter of the windowed program: modal message boxes (plain text only), the system beep, and the
// feedback window for problems.

#include "platform/Reporter.h"

#include <QMessageBox>

#include <functional>

class ReporterQt : public Reporter {
 public:
  // Shows a box modally and returns the button pressed. Tests replace it to look at the box instead.
  using Presenter = std::function<QMessageBox::StandardButton(QMessageBox& box)>;

  ReporterQt();

  void ShowNote(std::string_view text, NoteIcon icon) override;
  bool AskOKCancel(std::string_view question) override;
  void Beep() override;
  void LogProblem(std::string_view line) override;

  void SetPresenter(Presenter presenter) { present_ = std::move(presenter); }

 private:
  Presenter present_;
};
