/*
 * Implements the base window. A ContentArea is the central widget and reports each of its resizes,
 * which re-places every control by its edge locks against the design size. Open drives the build
 * once: Layout, then CreateControls, then sizing, then the open events. Closing and unhandled keys
 * are routed to the subclass hooks and the cancel or default button. A file-wide quitting flag,
 * set by QuitProgram, tells each window's close hook whether the program is ending.
 */
#include "helpers/SpecialWindow.h"

#include "helpers/MenuBar1.h"
#include "helpers/WindowList.h"
#include "platform/FolderItem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

// Central widget that forwards each of its resizes to its window, so controls are re-placed
// against the area below the menu bar rather than against the whole window.
class ContentArea : public QWidget {
 public:
  ContentArea(SpecialWindow* window) : QWidget(window), window_(window) {}

 protected:
  void resizeEvent(QResizeEvent* event) override { window_->ContentResized(event->size()); }

 private:
  SpecialWindow* window_;
};

namespace {
// Set only while QuitProgram is closing windows, and reset when one refuses, so later ordinary
// closes are not taken for a quit.
bool quitting = false;
}

SpecialWindow::SpecialWindow(QWidget* parent) : QMainWindow(parent), content_(new ContentArea(this)) {
  // Closing deletes the window, which is why QuitProgram and WinErrList::Shared hold windows
  // through QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setCentralWidget(content_);
  SetContentLimits(64, 64, 32000, 32000);
  WindowList::Track();
}

void SpecialWindow::Open() {
  if (opened_) return;
  opened_ = true;
  Layout();
  CreateControls();
  // Sizing comes after Layout and CreateControls, so a menu bar installed in Layout is measured
  // and the controls are already placed.
  FitToContent();
  // Each placed control, in placing order, gets its own Event_Open first and then every handler
  // registered for it; a handler whose control never went through Place never runs.
  for (const Placed& p : placed_) {
    if (auto* c = dynamic_cast<ControlOpen*>(p.control.data())) c->Event_Open();
    for (auto& [control, handler] : openHandlers_) {
      if (control == p.control && handler) handler();
    }
  }
  // The window's own event comes last, so all its controls have opened; it runs even when the
  // window stays hidden.
  Event_Open();
  if (visibleOnOpen_) show();
}

void SpecialWindow::SetIsDirty(bool v) {
  // Repeated calls with the same value are skipped; setWindowModified drives the title's modified
  // marker.
  if (v == mIsDirty) return;
  mIsDirty = v;
  setWindowModified(v);
}

void SpecialWindow::MacProxyFile(const FolderItem* f) {
  // An empty path clears the proxy, so a null or missing item removes it.
  setWindowFilePath(f != nullptr && f->Exists() ? QString::fromStdString(f->Path()) : QString());
}

int32_t SpecialWindow::LinuxShrinkText(int32_t value, double) { return value; }

QSize SpecialWindow::ContentSize() const { return current_; }

void SpecialWindow::Place(QWidget* control, int left, int top, int width, int height, int locks) {
  control->setParent(content_);
  // The design rectangle is stored rather than the current one, so every later resize is measured
  // from the design size and no error builds up.
  placed_.push_back({control, QRect(left, top, width, height), locks});
  PlaceOne(placed_.back());
}

void SpecialWindow::OnControlOpen(QWidget* control, std::function<void()> handler) {
  openHandlers_.emplace_back(control, std::move(handler));
}

QFont SpecialWindow::SystemFont(double points) {
  QFont f = QApplication::font();
  f.setPointSizeF(points);
  return f;
}

QFont SpecialWindow::DesignFont(int points) {
  QFont f = SystemFont(points);
  // The pixel size replaces the point size just set, so a 12 from a design becomes 12 pixels
  // whatever the screen's dpi.
  f.setPixelSize(points);
  return f;
}

void SpecialWindow::PlaceOne(const Placed& p) {
  // A control deleted since it was placed leaves a null pointer and is skipped.
  if (p.control.isNull()) return;
  // Example: design 300x300 and current 400x350 give dx 100 and dy 50; a LockAll control at
  // (0,0,301,286) becomes 401x336, and one locked only right at left 10 moves to left 110.
  const int dx = current_.width() - design_.width();
  const int dy = current_.height() - design_.height();
  QRect r = p.design;
  // Locked to both edges: stretches; to the far edge alone: moves with it; otherwise stays.
  if (p.locks & LockRight) {
    if (p.locks & LockLeft) r.setWidth(r.width() + dx);
    else r.moveLeft(r.left() + dx);
  }
  if (p.locks & LockBottom) {
    if (p.locks & LockTop) r.setHeight(r.height() + dy);
    else r.moveTop(r.top() + dy);
  }
  p.control->setGeometry(r);
}

void SpecialWindow::ContentResized(QSize size) {
  // An equal size changes nothing, so re-placing every control is skipped.
  if (size == current_) return;
  current_ = size;
  for (const Placed& p : placed_) PlaceOne(p);
}

void SpecialWindow::SetContentSize(int width, int height) {
  // Design and current start equal, so controls placed afterwards keep their design rectangles
  // until the first real resize.
  design_ = current_ = QSize(width, height);
  content_->resize(design_);
}

void SpecialWindow::SetContentLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  min_ = QSize(minWidth, minHeight);
  // Clamped so the limits stay within what QWidget accepts.
  max_ = QSize(std::min(maxWidth, QWIDGETSIZE_MAX), std::min(maxHeight, QWIDGETSIZE_MAX));
}

void SpecialWindow::SetResizable(bool resizable) { resizable_ = resizable; }

void SpecialWindow::SetFrame(Frame frame, bool closeBox, bool minimiseBox, bool maximiseBox) {
  // A movable modal frame is a dialog that blocks the whole application; CustomizeWindowHint makes
  // Qt show only the title-bar buttons requested here.
  Qt::WindowFlags flags = frame == Frame::MovableModal ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (closeBox) flags |= Qt::WindowCloseButtonHint;
  if (minimiseBox) flags |= Qt::WindowMinimizeButtonHint;
  if (maximiseBox) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  setWindowModality(frame == Frame::MovableModal ? Qt::ApplicationModal : Qt::NonModal);
}

void SpecialWindow::InstallMenuBar1() { setMenuBar(MenuBar1::Shared()->NewBar(this)); }

void SpecialWindow::FitToContent() {
  if (resizable_) {
    content_->setMinimumSize(min_);
    content_->setMaximumSize(max_);
  } else {
    content_->setFixedSize(design_);
  }
  // The window is made taller by the menu bar's height so that the content area itself gets the
  // design size.
  const int bar = menuWidget() != nullptr ? menuWidget()->sizeHint().height() : 0;
  resize(design_.width(), design_.height() + bar);
  // Fixed after the resize, so a window that is not resizable cannot be dragged larger by its
  // frame.
  if (!resizable_) setFixedSize(size());
}

void SpecialWindow::closeEvent(QCloseEvent* event) {
  // The hook is told whether the program is quitting; returning true refuses the close.
  if (Event_CancelClose(quitting)) event->ignore();
  else event->accept();
}

void SpecialWindow::keyPressEvent(QKeyEvent* event) {
  // Only keys that no control took arrive here; while a pop-up list or menu is open it has them all, so
  // Return and Escape then choose in it or close it and never reach the buttons.
  QAbstractButton* button = nullptr;
  // Keypad Enter carries KeypadModifier and still counts as unmodified; Return with Shift or Ctrl
  // does not press the default button.
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (event->matches(QKeySequence::Cancel)) {
    button = cancelButton_;
  } else if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // The first default push button found in the content area takes Return.
    for (QPushButton* b : content_->findChildren<QPushButton*>()) {
      if (b->isDefault()) {
        button = b;
        break;
      }
    }
  }
  // A missing or hidden button passes the key on to Qt; a visible but disabled one takes the key
  // without a click.
  if (button == nullptr || !button->isVisible()) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  if (button->isEnabled()) button->click();
}

bool SpecialWindow::QuitProgram() {
  quitting = true;
  // Windows are gathered into QPointers first, because each close may delete its window and change
  // the window list.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : WindowList::FrontToBack()) windows.emplace_back(w);
  for (const QPointer<QWidget>& w : windows) {
    // Windows already gone are skipped; the first refusal stops the quit and clears the flag,
    // leaving the windows after it open.
    if (!w.isNull() && !w->close()) {
      quitting = false;
      return false;
    }
  }
  // The event loop ends only after every window agreed to close.
  QCoreApplication::quit();
  return true;
}

bool SpecialWindow::Quitting() { return quitting; }
