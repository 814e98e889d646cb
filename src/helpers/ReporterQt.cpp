/*
 * Shows the reporter's notes and OK/Cancel questions as plain-text Qt message boxes with an empty
 * title, run through present_. It beeps through Qt and passes logged problems to the shared error
 * list.
 */
#include "helpers/ReporterQt.h"

#include "helpers/WenlosHandyStuffQt.h"
#include "helpers/WinErrList.h"

#include <QApplication>

namespace {

// Note, and any value not listed, fall through to the information icon.
QMessageBox::Icon BoxIcon(NoteIcon icon) {
  switch (icon) {
    case NoteIcon::Caution:
      return QMessageBox::Warning;
    case NoteIcon::Stop:
      return QMessageBox::Critical;
    case NoteIcon::Note:
      break;
  }
  return QMessageBox::Information;
}

void Prepare(QMessageBox& box, std::string_view text) {
  // File names and file contents reach these boxes: never let Qt read them as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text));
  box.setWindowTitle(QString());
}

}  // namespace

ReporterQt::ReporterQt()
    : present_([](QMessageBox& box) { return static_cast<QMessageBox::StandardButton>(box.exec()); }) {}

void ReporterQt::ShowNote(std::string_view text, NoteIcon icon) {
  QMessageBox box;
  Prepare(box, text);
  box.setIcon(BoxIcon(icon));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  present_(box);
}

bool ReporterQt::AskOKCancel(std::string_view question) {
  QMessageBox box;
  Prepare(box, question);
  box.setIcon(QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Ok);
  // Escape maps to Cancel, so closing the box answers false.
  box.setEscapeButton(QMessageBox::Cancel);
  return present_(box) == QMessageBox::Ok;
}

void ReporterQt::Beep() { QApplication::beep(); }

void ReporterQt::LogProblem(std::string_view line) { WinErrList::Shared()->ListError(ToQString(line)); }
