#pragma once
// The large button of the home window, drawn by the program: a grey vertical gradient, a picture in the
// middle, a caption near the bottom edge and a one-pixel border, with a mouse-over, a held and a disabled
// look. Each look is drawn off screen in one go and then shown whole.

#include "helpers/SpecialWindow.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

class PictureButton : public QWidget, public ControlOpen {
  Q_OBJECT

 public:
  explicit PictureButton(QWidget* parent = nullptr);

  // The picture the owner gives before the button opens; opening takes it over as Pic.
  void SetBackdrop(const QImage& picture) { backdrop_ = picture; }
  const QImage& Backdrop() const { return backdrop_; }

  QImage Pic;
  QString Text;
  bool DrawMouseIn = false;
  bool DrawMouseDown = false;

  // What the platform's events become; public so the click protocol can be driven step by step.
  void Event_Paint();
  void Event_MouseEnter();
  void Event_MouseExit();
  bool Event_MouseDown(int32_t x, int32_t y);
  void Event_MouseUp(int32_t x, int32_t y);
  void Event_Open() override;
  void Event_MouseMove(int32_t x, int32_t y);
  void Event_MouseDrag(int32_t x, int32_t y);

  // Draws the look for mouse-in into a fresh off-screen image and makes it the button's face.
  void MyDraw(bool mouseIn);
  QColor CurrTextColor() const;
  QColor CurrBorderColor() const;
  QImage CurrPic(bool mouseIn) const;
  bool MouseIn(int32_t x, int32_t y) const;
  void MoveDrag(int32_t x, int32_t y);

  // A copy of p with every colour channel made factor * channel + offset; the transparency stays.
  static QImage TransGraphics(const QImage& p, double factor, int32_t offset);
  // Fills p with a vertical gradient from second (top row) to first (bottom row).
  static void DrawGradient(QImage& p, QColor first, QColor second);

  // The face last drawn (null before the first drawing), in the screen's pixels: its device pixel ratio is
  // the button's.
  const QImage& Face() const { return face_; }

 signals:
  void Action();
  void Open();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // The face's size in pixels of the button's screen.
  QSize FaceSize() const;

  QImage backdrop_;
  QImage face_;
  // Set while a repaint that MyDraw asked for is pending: that paint shows the new face; any other
  // paint (the window exposed, resized) draws the plain look.
  bool ownPaint_ = false;
  bool painting_ = false;
  bool pressed_ = false;
};
