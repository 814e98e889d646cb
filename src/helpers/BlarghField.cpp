/*
 * Implements the pane's Select All by moving a cursor from the start of the document to the end of
 * its text.
 */
#include "helpers/BlarghField.h"

#include <QTextCursor>

#include <algorithm>

BlarghField::BlarghField(QWidget* parent) : QPlainTextEdit(parent) {}

bool BlarghField::_editselectAll_Action() {
  const qsizetype lenB = toPlainText().toUtf8().size();
  const int end = document()->characterCount() - 1;  // the document's own closing paragraph mark is not text
  QTextCursor c(document());
  c.setPosition(0);
  // The clamp keeps the position valid: for the text "é" the UTF-8 length is 2 but end is 1, so
  // the cursor stops at 1.
  c.setPosition(static_cast<int>(std::min<qsizetype>(lenB, end)), QTextCursor::KeepAnchor);
  setTextCursor(c);
  return false;
}
