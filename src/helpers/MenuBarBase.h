#pragma once
// What the two menu bars share: menus and items built from their tables and found by name.

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class MenuBarBase : public QObject {
  Q_OBJECT

 public:
  ~MenuBarBase() override;

  // The menu or item of that name at any level (a menu answers its own action); nullptr when none.
  QAction* Item(const QString& name) const;
  QMenu* Menu(const QString& name) const;
  QMenu* MenuByCaption(const QString& caption) const;
  QList<QMenu*> Menus() const;

  // An item whose AutoEnable is true is enabled again at every enabling pass.
  static bool AutoEnable(const QAction* item);

 protected:
  // The one instance of a bar class, built on first use; release discards it.
  template <class Bar>
  static Bar* Instance(bool release) {
    static QPointer<Bar> bar;
    if (release) {
      delete bar.data();
      return nullptr;
    }
    if (bar.isNull()) bar = new Bar();
    return bar.data();
  }

  enum class Kind { MenuItem, QuitMenuItem, AppleMenuItem };
  MenuBarBase() = default;

  // Appends a menu to the bar.
  QMenu* AddMenu(const QString& name, const QString& text);
  // Appends an item to the menu of that name; the text "-" makes a separator. Shortcuts use Ctrl where the
  // original used Cmd; Qt shows it as Cmd on macOS.
  QAction* AddItem(const QString& menuName, const QString& name, Kind kind, const QString& text,
                   const QString& shortcut, bool autoEnable, QAction::MenuRole appleRole = QAction::NoRole);

  std::vector<QAction*> AllItems() const { return items_; }

 private:
  std::vector<std::unique_ptr<QMenu>> menus_;
  std::vector<QAction*> items_;
};
