/*
 * Pop-up menu helpers that find, select and reselect rows by text, plus a halving helper used for
 * centring.
 */
#include "helpers/InterfaceStuff.h"

#include <QComboBox>

namespace InterfaceStuff {

int32_t IndexOf(const QComboBox* popup, const QString& text) {
  for (int i = popup->count() - 1; i >= 0; --i) {
    if (popup->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

void SetText(QComboBox* popup, const QString& text) { popup->setCurrentIndex(IndexOf(popup, text)); }

void StrongIndex(QComboBox* popup, int32_t index) {
  popup->setCurrentIndex(-1);
  popup->setCurrentIndex(index);
}

// Computed in double, so a - b cannot overflow: mid(100, 30) is 35, the offset that centres 30 in
// 100, and mid(10, 25) is -7.
int32_t mid(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<double>(a) - b) / 2.0); }

}  // namespace InterfaceStuff
