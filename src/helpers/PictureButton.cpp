/*
 * Maps Qt's widget events onto the Event_ methods, which track hover and press state and call
 * MyDraw. MyDraw renders the whole face off screen at the screen's pixel ratio and asks for a
 * repaint, which paintEvent serves by copying the face. Action fires only when a left press inside
 * the button is released inside it.
 */
#include "helpers/PictureButton.h"

#include "helpers/InterfaceStuff.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

// Truncates without clamping; the callers' values stay within 0 to 255, for example 0.7 * 255 + 64
// = 242.5 gives 242.
int Channel(double value) { return static_cast<int>(value); }

}  // namespace

PictureButton::PictureButton(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureButton::Event_Paint() { MyDraw(false); }

void PictureButton::Event_MouseEnter() {
  if (isEnabled()) MyDraw(true);
}

void PictureButton::Event_MouseExit() {
  if (isEnabled()) MyDraw(false);
}

bool PictureButton::Event_MouseDown(int32_t, int32_t) {
  if (!isEnabled()) return false;
  // Set before drawing, so MyDraw and CurrPic pick the held look.
  DrawMouseDown = true;
  MyDraw(true);
  return true;
}

void PictureButton::Event_MouseUp(int32_t x, int32_t y) {
  // Cleared even when disabled, so the held look does not outlast the press.
  DrawMouseDown = false;
  if (!isEnabled()) return;
  if (MouseIn(x, y)) {
    MyDraw(true);
    emit Action();
  } else {
    MyDraw(false);
  }
}

void PictureButton::Event_Open() {
  // The backdrop moves into Pic and is cleared, so a second Open leaves Pic null.
  Pic = backdrop_;
  backdrop_ = QImage();
  emit Open();
}

void PictureButton::Event_MouseMove(int32_t x, int32_t y) { MoveDrag(x, y); }

void PictureButton::Event_MouseDrag(int32_t x, int32_t y) { MoveDrag(x, y); }

QSize PictureButton::FaceSize() const {
  const qreal ratio = devicePixelRatioF();
  // Each side is at least 1 and rounded up: at ratio 1.5 a 10-point side gives 15 pixels and an
  // 11-point side gives 17.
  return QSize(qCeil(std::max(width(), 1) * ratio), qCeil(std::max(height(), 1) * ratio));
}

void PictureButton::MyDraw(bool mouseIn) {
  const int W = width();
  const int H = height();
  // Drawn in the screen's own pixels: at one pixel per point a scaled screen would blur it.
  QImage off(FaceSize(), QImage::Format_ARGB32);
  off.setDevicePixelRatio(devicePixelRatioF());
  if (!mouseIn) DrawGradient(off, QColor(0xEEEEEE), QColor(0xDDDDDD));
  else if (DrawMouseDown) DrawGradient(off, QColor(0xCCCCCC), QColor(0xBBBBBB));
  else DrawGradient(off, QColor(0xDDDDDD), QColor(0xCCCCCC));

  QPainter g(&off);
  g.setFont(font());
  const QImage p = CurrPic(mouseIn);
  const QFontMetrics metrics(g.font());
  // The wrapped caption height within the button width, used to centre the picture and caption
  // vertically together.
  const int h = metrics.boundingRect(QRect(0, 0, W, 100000), Qt::TextWordWrap, Text).height();
  if (!p.isNull()) {
    // For W = 100 and a 30-wide picture x is 35; y centres picture height plus caption height
    // within H.
    g.drawImage(InterfaceStuff::mid(W, p.width()), InterfaceStuff::mid(H, h + p.height()), p);
  }
  g.setPen(CurrTextColor());
  const int w = metrics.horizontalAdvance(Text);
  g.drawText(InterfaceStuff::mid(W, w), H - 5, Text);
  // One point wide whatever the ratio: filled, as a line would straddle the edge's pixels.
  const QColor border = CurrBorderColor();
  g.fillRect(0, 0, 1, H, border);
  g.fillRect(0, 0, W, 1, border);
  g.fillRect(W - 1, 0, 1, H, border);
  g.fillRect(0, H - 1, W, 1, border);
  g.end();

  face_ = off;
  // Inside paintEvent the face is painted right after this, so no further update is scheduled.
  if (!painting_) {
    ownPaint_ = true;
    update();
  }
  DrawMouseIn = mouseIn;
}

QColor PictureButton::CurrTextColor() const { return QColor(isEnabled() ? 0x000000 : 0x555555); }

QColor PictureButton::CurrBorderColor() const { return QColor(isEnabled() ? 0x888888 : 0xAAAAAA); }

QImage PictureButton::CurrPic(bool) const {
  // Disabled gives 0.7 * c + 64, so white becomes 242; held gives 0.7 * c, so white becomes 178.
  if (!isEnabled()) return TransGraphics(Pic, 0.7, 64);
  if (DrawMouseDown) return TransGraphics(Pic, 0.7, 0);
  return Pic;
}

bool PictureButton::MouseIn(int32_t x, int32_t y) const { return x >= 0 && x < width() && y >= 0 && y < height(); }

void PictureButton::MoveDrag(int32_t x, int32_t y) {
  if (!isEnabled()) return;
  const bool in = MouseIn(x, y);
  if (in != DrawMouseIn) MyDraw(in);
}

QImage PictureButton::TransGraphics(const QImage& p, double factor, int32_t offset) {
  if (p.isNull()) return p;
  const QImage source = p.convertToFormat(QImage::Format_ARGB32);
  QImage c(source.size(), QImage::Format_ARGB32);
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(c.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const QRgb px = in[x];
      out[x] = qRgba(Channel(factor * qRed(px) + offset), Channel(factor * qGreen(px) + offset),
                     Channel(factor * qBlue(px) + offset), qAlpha(px));
    }
  }
  return c;
}

void PictureButton::DrawGradient(QImage& p, QColor first, QColor second) {
  const int H = p.height();
  const int W = p.width();
  // t = y / (H - 1): for H = 3, rows 0, 1 and 2 get 0, 0.5 and 1 parts of first, the rest from
  // second.
  for (int y = H - 1; y >= 0; --y) {
    // A one-row picture gets the second colour, as a top row does.
    const double t = H > 1 ? static_cast<double>(y) / (H - 1) : 0.0;
    const QRgb row = qRgb(Channel(t * first.red() + (1 - t) * second.red()),
                          Channel(t * first.green() + (1 - t) * second.green()),
                          Channel(t * first.blue() + (1 - t) * second.blue()));
    auto* line = reinterpret_cast<QRgb*>(p.scanLine(y));
    for (int x = 0; x < W; ++x) line[x] = row;
  }
}

void PictureButton::paintEvent(QPaintEvent*) {
  // A face of another size or ratio (the button moved to another screen) is drawn again.
  if (!ownPaint_ || face_.size() != FaceSize() || face_.devicePixelRatio() != devicePixelRatioF()) {
    // painting_ tells MyDraw not to schedule another update from inside this paint.
    painting_ = true;
    Event_Paint();
    painting_ = false;
  }
  ownPaint_ = false;
  QPainter painter(this);
  painter.drawImage(0, 0, face_);
}

void PictureButton::enterEvent(QEnterEvent*) { Event_MouseEnter(); }

void PictureButton::leaveEvent(QEvent*) { Event_MouseExit(); }

void PictureButton::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Only a left press that Event_MouseDown takes is remembered; an unaccepted event goes on to the
  // parent.
  pressed_ = event->button() == Qt::LeftButton && Event_MouseDown(at.x(), at.y());
  event->setAccepted(pressed_);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release without a matching accepted left press is ignored.
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  const QPoint at = event->position().toPoint();
  Event_MouseUp(at.x(), at.y());
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (pressed_) Event_MouseDrag(at.x(), at.y());
  else Event_MouseMove(at.x(), at.y());
}
