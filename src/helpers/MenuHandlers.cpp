/*
 * Keeps per-object lists of named menu handlers and routes a command along a fixed chain. The
 * chain runs through the focus widget and its ancestors, the window and the application, then the
 * quit fallback and finally built-in text editing. It stops at the first step that takes the
 * command.
 */
#include "helpers/MenuHandlers.h"

#include "helpers/SpecialWindow.h"
#include "helpers/WindowList.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

void MenuHandlers::AddMenuHandler(const QString& name, Handler handler) {
  // Duplicates are kept; Find returns the newest one.
  handlers_.emplace_back(name, std::move(handler));
}

const MenuHandlers::Handler* MenuHandlers::Find(const QString& name) const {
  // The handler bound last wins, so a window can replace what it bound before.
  for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
    if (it->first.compare(name, Qt::CaseInsensitive) == 0) return &it->second;
  }
  return nullptr;
}

bool MenuHandlers::HasMenuHandler(const QString& name) const { return Find(name) != nullptr; }

bool MenuHandlers::HandleMenu(const QString& name) const {
  const Handler* h = Find(name);
  // An empty std::function counts as not taking the command instead of throwing.
  return h != nullptr && *h && (*h)();
}

namespace {

// What the platform's text controls do with the Edit menu on their own.
template <class Edit>
bool EditText(Edit* e, const QString& item) {
  // A read-only control still answers Select All and Copy but declines the commands that change
  // text, which then return false.
  const bool editable = !e->isReadOnly();
  if (item == QLatin1String("EditSelectAll")) {
    e->selectAll();
  } else if (item == QLatin1String("EditCopy")) {
    e->copy();
  } else if (editable && item == QLatin1String("EditCut")) {
    e->cut();
  } else if (editable && item == QLatin1String("EditPaste")) {
    e->paste();
  } else if (editable && item == QLatin1String("EditUndo")) {
    e->undo();
  } else if (editable && item == QLatin1String("EditClear")) {
    // QLineEdit has no text cursor, so Clear deletes its selection with del; the text edits remove
    // the selection through a cursor copy that is set back.
    if constexpr (std::is_same_v<Edit, QLineEdit>) {
      if (e->hasSelectedText()) e->del();
    } else {
      QTextCursor c = e->textCursor();
      c.removeSelectedText();
      e->setTextCursor(c);
    }
  } else {
    return false;
  }
  return true;
}

bool BuiltInEditing(QWidget* focus, const QString& item) {
  // The first class the focus widget casts to decides; any other widget gets no built-in editing.
  if (auto* e = qobject_cast<QLineEdit*>(focus)) return EditText(e, item);
  if (auto* e = qobject_cast<QPlainTextEdit*>(focus)) return EditText(e, item);
  if (auto* e = qobject_cast<QTextEdit*>(focus)) return EditText(e, item);
  return false;
}

}  // namespace

namespace MenuDispatch {

QWidget* FrontWindow() {
  QWidget* active = QApplication::activeWindow();
  // An active but hidden window is passed over for the frontmost visible window in the window
  // list.
  if (active != nullptr && active->isVisible()) return active;
  for (QWidget* w : WindowList::FrontToBack()) {
    if (w->isVisible()) return w;
  }
  return nullptr;
}

bool Run(const QString& itemName, QWidget* window) {
  if (window == nullptr) window = FrontWindow();
  QWidget* focus = window != nullptr ? window->focusWidget() : nullptr;
  // The walk stops before the window, so the window itself is asked once, below.
  for (QWidget* w = focus; w != nullptr && w != window; w = w->parentWidget()) {
    if (auto* h = dynamic_cast<MenuHandlers*>(w); h != nullptr && h->HandleMenu(itemName)) return true;
  }
  if (auto* h = dynamic_cast<MenuHandlers*>(window); h != nullptr && h->HandleMenu(itemName)) return true;
  if (auto* h = dynamic_cast<MenuHandlers*>(QCoreApplication::instance()); h != nullptr && h->HandleMenu(itemName))
    return true;
  // Quit is handled here only when no handler in the chain took it.
  if (itemName.compare(QLatin1String("FileQuit"), Qt::CaseInsensitive) == 0) {
    SpecialWindow::QuitProgram();
    return true;
  }
  return focus != nullptr && BuiltInEditing(focus, itemName);
}

}  // namespace MenuDispatch
