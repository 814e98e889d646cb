/*
 * Implements the single feedback window: a resizable window, hidden on opening, whose read-only
 * field collects messages. Messages are buffered in pending_ and appended to the field only by
 * Flush, which runs when the window shows, when its text is read, and on each message while it is
 * visible. A batch goes StartList, then ListError for each message, then EndList, which shows the
 * window only when something was gathered.
 */
#include "helpers/WinErrList.h"

#include "helpers/BlarghField.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/WenlosHandyStuffQt.h"
#include "quibbet/Quibbet.h"

#include <QPalette>
#include <QPointer>
#include <QTextCursor>

WinErrList* WinErrList::Shared() {
  static QPointer<WinErrList> shared;
  // Recreated after the window has been closed, since closing deletes it and clears the QPointer.
  if (shared.isNull()) shared = Make<WinErrList>();
  return shared.data();
}

void WinErrList::Layout() {
  InstallMenuBar1();
  setWindowTitle("Feedback");
  SetContentSize(300, 300);
  SetContentLimits(64, 64, 32000, 32000);
  SetFrame(Frame::Document, true, true, true);
  SetResizable(true);
  SetVisibleOnOpen(false);
}

void WinErrList::CreateControls() { _CreateControls0(); }

void WinErrList::_CreateControls0() {
  EditField1 = new BlarghField();
  EditField1->setObjectName("EditField1");
  // Slightly wider than the 300-pixel content area, and locked to all edges so it stretches with
  // the window.
  Place(EditField1, 0, 0, 301, 286, LockAll);
  EditField1->setReadOnly(true);
  EditField1->setUndoRedoEnabled(false);
  EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EditField1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  EditField1->setFrameShape(QFrame::StyledPanel);
  EditField1->setAttribute(Qt::WA_MacShowFocusRect, false);
  EditField1->setFocusPolicy(Qt::StrongFocus);
  EditField1->setTabChangesFocus(true);
  EditField1->setFont(SystemFont(10));
  QPalette pal = EditField1->palette();
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::Base, Qt::white);
  // The selection is not shown while the window is inactive.
  pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  EditField1->setPalette(pal);
  BlarghField* field = EditField1;
  field->AddMenuHandler("editselectAll", [field] { return field->_editselectAll_Action(); });
}

void WinErrList::StartList() {
  // Only a visible list is emptied; the window is hidden either way.
  if (isVisible()) {
    EditField1->clear();
    pending_.clear();
  }
  hide();
}

void WinErrList::ListError(const String& message) { ListError(ToQString(message)); }

void WinErrList::ListError(const QString& message) {
  // Messages are separated by two line endings; the first message gets none.
  if (HasText()) pending_ += QString::fromUtf8(EndOfLine.data(), EndOfLine.size()).repeated(2);
  pending_ += message;
  if (isVisible()) Flush();
}

void WinErrList::EndList(const String& summary) {
  if (HasText()) {
    Flush();
    show();
  } else if (!summary.IsEmpty()) {
    WenlosHandyStuff::BeepBox(Quibbet(summary.ToUTF8()));
  }
}

QString WinErrList::Text() {
  Flush();
  return EditField1->toPlainText();
}

void WinErrList::showEvent(QShowEvent* event) {
  Flush();
  SpecialWindow::showEvent(event);
}

bool WinErrList::HasText() const { return !pending_.isEmpty() || !EditField1->document()->isEmpty(); }

void WinErrList::Flush() {
  if (pending_.isEmpty()) return;
  // Appends at the end through a cursor, so the text already there stays.
  QTextCursor end(EditField1->document());
  end.movePosition(QTextCursor::End);
  end.insertText(pending_);
  pending_.clear();
}
