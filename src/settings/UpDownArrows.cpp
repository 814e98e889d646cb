/*
 * Two tool buttons that take no focus and repeat while held, each click passed on as the Up or
 * Down signal; resizeEvent splits the height between them.
 */
#include "settings/UpDownArrows.h"

#include <QResizeEvent>
#include <QToolButton>

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  setFocusPolicy(Qt::NoFocus);
  up_->setObjectName("up");
  down_->setObjectName("down");
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    b->setAutoRepeat(true);
  }
  connect(up_, &QToolButton::clicked, this, &UpDownArrows::Up);
  connect(down_, &QToolButton::clicked, this, &UpDownArrows::Down);
}

void UpDownArrows::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width();
  const int h = event->size().height();
  up_->setGeometry(0, 0, w, h / 2);
  // The lower button takes h - h / 2, so an odd height leaves no gap: for h = 25, up gets 0–12 and
  // down 12–25.
  down_->setGeometry(0, h / 2, w, h - h / 2);
}
