/*
 * Owns the menus through unique_ptrs and keeps a flat list of each menu's action and each item, so
 * lookup by object name covers menus and items alike. A menu must be added before AddItem names
 * it.
 */
#include "helpers/MenuBarBase.h"

#include <QKeySequence>

MenuBarBase::~MenuBarBase() = default;

QAction* MenuBarBase::Item(const QString& name) const {
  for (QAction* a : items_) {
    // Returns the first match in insertion order; names are compared exactly, unlike handler names
    // in MenuHandlers.
    if (a->objectName() == name) return a;
  }
  return nullptr;
}

QMenu* MenuBarBase::Menu(const QString& name) const {
  for (const auto& m : menus_) {
    if (m->objectName() == name) return m.get();
  }
  return nullptr;
}

QMenu* MenuBarBase::MenuByCaption(const QString& caption) const {
  for (const auto& m : menus_) {
    if (m->title() == caption) return m.get();
  }
  return nullptr;
}

QList<QMenu*> MenuBarBase::Menus() const {
  QList<QMenu*> result;
  for (const auto& m : menus_) result.append(m.get());
  return result;
}

bool MenuBarBase::AutoEnable(const QAction* item) { return item->property("autoEnable").toBool(); }

QMenu* MenuBarBase::AddMenu(const QString& name, const QString& text) {
  // The menu has no parent: menus_ owns it and deletes it along with the bar.
  auto menu = std::make_unique<QMenu>(text);
  menu->setObjectName(name);
  QAction* a = menu->menuAction();
  a->setObjectName(name);
  a->setProperty("autoEnable", true);
  a->setMenuRole(QAction::NoRole);
  items_.push_back(a);
  menus_.push_back(std::move(menu));
  return menus_.back().get();
}

QAction* MenuBarBase::AddItem(const QString& menuName, const QString& name, Kind kind, const QString& text,
                              const QString& shortcut, bool autoEnable, QAction::MenuRole appleRole) {
  // menuName must name a menu already added by AddMenu, since the result is used without a check.
  QMenu* menu = Menu(menuName);
  QAction* a = text == QLatin1String("-") ? menu->addSeparator() : menu->addAction(text);
  // Parenting the action to the menu ties its lifetime to the menu, which menus_ owns.
  a->setParent(menu);
  a->setObjectName(name);
  a->setProperty("autoEnable", autoEnable);
  // PortableText reads "Ctrl+W" the same way on every platform; an empty string leaves the item
  // without a shortcut.
  if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
  switch (kind) {
    case Kind::QuitMenuItem:
      a->setMenuRole(QAction::QuitRole);
      break;
    case Kind::AppleMenuItem:
      a->setMenuRole(appleRole);
      break;
    case Kind::MenuItem:
      // Qt would otherwise move items whose text looks like "About" or "Quit" on macOS.
      a->setMenuRole(QAction::NoRole);
      break;
  }
  items_.push_back(a);
  return a;
}
