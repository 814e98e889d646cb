/*
 * Keeps the program's top-level windows in front-to-back order by watching every Show and
 * WindowActivate event through one application-wide event filter. Track installs that filter,
 * Follower moves each such window to the front of a shared list, and FrontToBack reads the list,
 * then appends real top-level windows that have never been shown.
 */
#include "helpers/WindowList.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

bool IsRealWindow(const QWidget* w) {
  if (w == nullptr || !w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
      return true;
    default:
      return false;
  }
}

// The entries are guarded pointers, so a destroyed window reads as null. ToFront prunes those
// entries, and FrontToBack skips them.
std::vector<QPointer<QWidget>>& Order() {
  static std::vector<QPointer<QWidget>> order;
  return order;
}

void ToFront(QWidget* w) {
  auto& order = Order();
  // Removing the earlier entry before inserting keeps each window listed once.
  std::erase_if(order, [w](const QPointer<QWidget>& p) { return p.isNull() || p.data() == w; });
  order.insert(order.begin(), QPointer<QWidget>(w));
}

class Follower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if ((t == QEvent::Show || t == QEvent::WindowActivate) && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (IsRealWindow(w)) ToFront(w);
    }
    // Returning false passes the event on to its window unchanged.
    return false;
  }
};

}  // namespace

namespace WindowList {

void Track() {
  // The follower is a child of qApp and dies with it, which clears this pointer, so Track can
  // install a new follower for a new application object.
  static QPointer<QObject> follower;
  if (!follower && qApp != nullptr) {
    follower = new Follower(qApp);
    qApp->installEventFilter(follower);
  }
}

std::vector<QWidget*> FrontToBack() {
  std::vector<QWidget*> result;
  for (const auto& p : Order()) {
    if (!p.isNull() && IsRealWindow(p.data())) result.push_back(p.data());
  }
  // Windows never shown yet stand behind the others.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (IsRealWindow(w) && std::find(result.begin(), result.end(), w) == result.end()) result.push_back(w);
  }
  return result;
}

bool HasCloseBox(const QWidget* window) {
  const Qt::WindowFlags flags = window->windowFlags();
  // With CustomizeWindowHint set, only the hints that are named apply.
  if (flags.testFlag(Qt::CustomizeWindowHint)) return flags.testFlag(Qt::WindowCloseButtonHint);
  return true;
}

}  // namespace WindowList
