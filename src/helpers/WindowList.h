#pragma once
// The program's top-level windows from front to back. Qt does not tell the stacking order, so a window moves
// to the front when it is shown or activated, as a window manager raises it.

#include <vector>

class QWidget;

namespace WindowList {

// Starts following the windows; called once the application object exists (repeated calls do nothing).
void Track();

// Real windows only (no menus, tool tips or other pop-ups), visible or not, front first.
std::vector<QWidget*> FrontToBack();

// Whether the window's frame has a close button.
bool HasCloseBox(const QWidget* window);

}  // namespace WindowList
