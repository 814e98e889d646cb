/*
 * Builds the single about window: four labels on a fixed 329×97 content area, two of which fill in
 * their text from the application's version data when they open. The window is shared through a
 * guarded pointer, so a new one is made only after the previous one is gone. The third label is a
 * link that is hidden but still wired up through the window's event filter. A press on it shades
 * it, and a release inside its bounds opens the plug-in page on the product site.
 */
#include "app/WinAbout.h"

#include "app/App.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

// QPointer turns null when the window is destroyed, which is how Shared knows to make a new one.
QPointer<WinAbout> shared;

const QColor kLink(5, 0, 109);
const QColor kLinkHeld(128, 128, 255);

// Each label is plain, non-selectable, top-aligned text at the given pixel size.
QLabel* NewLabel(int size, bool bold, const QString& text, Qt::Alignment align, bool wrap) {
  auto* l = new QLabel();
  // The sizes are those of the design's pixels: at points of a 96-dpi screen the texts would not fit.
  QFont f = SpecialWindow::SystemFont(12);
  f.setPixelSize(size);
  f.setBold(bold);
  l->setFont(f);
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  l->setAlignment(align | Qt::AlignTop);
  l->setWordWrap(wrap);
  l->setText(text);
  return l;
}

void SetColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

}  // namespace

WinAbout* WinAbout::Shared() {
  if (shared.isNull()) shared = SpecialWindow::Make<WinAbout>();
  return shared;
}

void WinAbout::Layout() {
  // Close and Quit work while this window is in front only through a bar of its own (Linux has no global one).
  InstallMenuBar1();
  setWindowTitle(QStringLiteral("About Tallowby"));
  SetContentSize(329, 97);
  SetResizable(false);
  SetFrame(Frame::Document, true, false, false);
}

void WinAbout::CreateControls() { _CreateControls0(); }

void WinAbout::_CreateControls0() {
  StaticText1 = NewLabel(11, false,
                         QStringLiteral("Tallowby, a small, standards compliant utility for dealing with the many text "
                                        "encodings in the modern world.\n"),
                         Qt::AlignLeft, true);
  Place(StaticText1, 8, 43, 313, 42, LockBottom);

  StaticText2 = NewLabel(16, true, QStringLiteral("Tallowby"), Qt::AlignLeft, true);
  Place(StaticText2, 11, 7, 356, 20, LockNone);
  // StaticText2_Open sets the title at open: "Tallowby " and the short version, or just "Tallowby
  // " with no application.
  OnControlOpen(StaticText2, [this] { StaticText2_Open(); });

  StaticText3 = NewLabel(10, true, QStringLiteral("Powered by the Quibbet plugin"), Qt::AlignLeft, false);
  QFont f = StaticText3->font();
  f.setUnderline(true);
  StaticText3->setFont(f);
  SetColour(StaticText3, kLink);
  Place(StaticText3, 11, 33, 257, 20, LockNone);
  StaticText3->setVisible(false);  // the link is never shown
  // The window's own eventFilter handles the label's mouse presses and releases, so the label
  // needs no subclass.
  StaticText3->installEventFilter(this);

  // st_Open sets the text shown at run time: "dev: " and NonReleaseVersion, or "dev: 0" when there
  // is no application.
  st = NewLabel(11, false, QStringLiteral("dev:  1234"), Qt::AlignRight, true);
  Place(st, 8, 78, 313, 17, LockBottom);
  OnControlOpen(st, [this] { st_Open(); });
}

void WinAbout::StaticText2_Open() {
  App* app = App::Instance();
  StaticText2->setText(QStringLiteral("Tallowby ") + (app != nullptr ? app->ShortVersion() : QString()));
}

void WinAbout::st_Open() {
  App* app = App::Instance();
  st->setText(QStringLiteral("dev: ") + QString::number(app != nullptr ? app->NonReleaseVersion : 0));
}

bool WinAbout::StaticText3_MouseDown(int, int) {
  // Returning true consumes the press, so nothing else acts on it.
  SetColour(StaticText3, kLinkHeld);
  return true;
}

void WinAbout::StaticText3_MouseUp(int x, int y) {
  SetColour(StaticText3, kLink);
  App* app = App::Instance();
  // The coordinates are relative to the label, so the link opens only when the button comes up
  // over it; releasing elsewhere just restores the colour. With the label 257 pixels wide as
  // placed, a release at (300, 5) opens nothing.
  if (app != nullptr && x >= 0 && x < StaticText3->width() && y >= 0 && y < StaticText3->height()) {
    app->OpenURL(QUrl(app->ProductSite + QStringLiteral("plugin/")));
  }
}

bool WinAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == StaticText3) {
    if (event->type() == QEvent::MouseButtonPress) {
      // position() is in the coordinates of the watched label.
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      return StaticText3_MouseDown(at.x(), at.y());
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      StaticText3_MouseUp(at.x(), at.y());
      return true;
    }
  }
  // Every other event, and every other watched object, goes on to the base class's filter.
  return SpecialWindow::eventFilter(watched, event);
}
