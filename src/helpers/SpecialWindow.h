#pragma once
// The base class of every window. A window is built and opened in one step when it is created (Make), so
// its open event runs even when it stays hidden: Layout applies the window's settings, CreateControls makes
// the controls, then the controls' and the window's Open events run, then the window shows if its design
// says so. Positions are in the content area below the menu bar; each control keeps its distance to the
// edges it is locked to when the window is resized.

#include "helpers/MenuHandlers.h"

#include <QAbstractButton>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class FolderItem;

// A control that passes its own open notification on (XButton, BlarghField and the picture button).
class ControlOpen {
 public:
  virtual ~ControlOpen() = default;
  virtual void Event_Open() = 0;
};

class SpecialWindow : public QMainWindow, public MenuHandlers {
  Q_OBJECT

 public:
  enum Lock { LockNone = 0, LockLeft = 1, LockTop = 2, LockRight = 4, LockBottom = 8, LockAll = 15 };
  enum class Frame { Document, MovableModal };

  explicit SpecialWindow(QWidget* parent = nullptr);

  // Creates a window of class W and opens it.
  template <class W, class... Args>
  static W* Make(Args&&... args) {
    W* w = new W(std::forward<Args>(args)...);
    w->Open();
    return w;
  }
  // Builds and opens the window; runs once, later calls do nothing.
  void Open();

  bool IsDirty() const { return mIsDirty; }
  void SetIsDirty(bool v);
  // The window's proxy file; nullptr or a missing file removes it.
  void MacProxyFile(const FolderItem* f);
  static int32_t LinuxShrinkText(int32_t value, double factor);

  QWidget* Content() const { return content_; }
  QSize ContentSize() const;
  // Puts a control on the content area at its design place.
  void Place(QWidget* control, int left, int top, int width, int height, int locks);
  // Runs when the window opens, for a control that has no open notification of its own.
  void OnControlOpen(QWidget* control, std::function<void()> handler);

  static QFont SystemFont(double points);
  // The system font at a size of the window designs: their sizes are points of 1/72 inch on a 72 dpi
  // screen, so one point is one pixel, and taken as pixels the texts fit the controls they were made for.
  static QFont DesignFont(int points);

  // Closes every window, hidden ones too, then ends the event loop; false when a window refused.
  static bool QuitProgram();
  static bool Quitting();

 protected:
  virtual void Layout() {}
  virtual void CreateControls() {}
  // The window's Open event; a window that has nothing to do on opening need not handle it.
  virtual void Event_Open() {}
  // True keeps the window open (a window may hide itself here instead).
  virtual bool Event_CancelClose(bool appQuitting) { return false; }

  // Window settings, for Layout.
  void SetContentSize(int width, int height);
  void SetContentLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
  void SetResizable(bool resizable);
  void SetFrame(Frame frame, bool closeBox, bool minimiseBox, bool maximiseBox);
  void SetVisibleOnOpen(bool visible) { visibleOnOpen_ = visible; }
  void InstallMenuBar1();
  // The button that Escape presses; the default button (QPushButton::setDefault) is the one Return presses.
  void SetCancelButton(QAbstractButton* button) { cancelButton_ = button; }

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class ContentArea;
  struct Placed {
    QPointer<QWidget> control;
    QRect design;
    int locks;
  };
  void ContentResized(QSize size);
  void PlaceOne(const Placed& p);
  void FitToContent();

  bool mIsDirty = false;
  bool opened_ = false;
  bool visibleOnOpen_ = true;
  bool resizable_ = true;
  QWidget* content_;
  QSize design_{300, 300};
  QSize current_{300, 300};
  QSize min_{64, 64};
  QSize max_{32000, 32000};
  QPointer<QAbstractButton> cancelButton_;
  std::vector<Placed> placed_;
  std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> openHandlers_;
};
