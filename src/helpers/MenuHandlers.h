#pragma once
// Menu commands by item name. A command goes to the focused control, then to the front window, then to the
// application; each may bind handlers by item name. A handler answers true when it took the command.

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

class MenuHandlers {
 public:
  using Handler = std::function<bool()>;

  virtual ~MenuHandlers() = default;

  // Item names compare ignoring case ("editselectAll" serves the item "EditSelectAll").
  void AddMenuHandler(const QString& name, Handler handler);
  bool HasMenuHandler(const QString& name) const;
  // False when no handler is bound to the name or the handler did not take the command.
  bool HandleMenu(const QString& name) const;

  // Part of the enabling pass that runs before a menu shows or a shortcut fires.
  virtual void Event_EnableMenuItems() {}

 private:
  const Handler* Find(const QString& name) const;
  std::vector<std::pair<QString, Handler>> handlers_;
};

namespace MenuDispatch {

// The window that menu commands and enabling address: the active window, else the front visible one.
QWidget* FrontWindow();

// Runs the command: the focused control of the window, the window, the application, then the built-in
// editing of a focused text control and the quit item. window == nullptr means FrontWindow().
bool Run(const QString& itemName, QWidget* window = nullptr);

}  // namespace MenuDispatch
