#pragma once
// Helpers for pop-up menus (QComboBox) and small layout arithmetic.

#include <QString>

#include <cstdint>

class QComboBox;

namespace InterfaceStuff {

// The index of the last row whose text equals the text, ignoring case; -1 when there is none.
int32_t IndexOf(const QComboBox* popup, const QString& text);
// Selects the row with that text (IndexOf), or no row when there is none.
void SetText(QComboBox* popup, const QString& text);
// Selects the row by way of "no row", so the change signal fires even when the row was selected already.
void StrongIndex(QComboBox* popup, int32_t index);
// (a - b) / 2, truncated towards zero.
int32_t mid(int32_t a, int32_t b);

}  // namespace InterfaceStuff
