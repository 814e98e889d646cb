// The home window's picture button: its looks, the click protocol, the gradient and the faded pictures.

#include "QtTestMain.h"

#include "helpers/InterfaceStuff.h"
#include "helpers/PictureButton.h"

#include <QSignalSpy>

namespace {

// The button's size, used both for its geometry and for face coordinates, such as the right border
// at kW - 1 and the lowest rows near kH.
constexpr int kW = 132;
constexpr int kH = 150;

// A 10 x 10 picture: black and white halves, its top-left pixel fully transparent.
QImage TestPicture() {
  // ARGB32 keeps an alpha channel, so the transparent pixel at (0, 0) can show that the fading
  // keeps transparency.
  QImage p(10, 10, QImage::Format_ARGB32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) p.setPixel(x, y, x < 5 ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 255));
  // The tests read pixels (1, 1) and (9, 9) for black and white so that this transparent corner
  // never blurs a colour check.
  p.setPixel(0, 0, qRgba(0, 0, 0, 0));
  return p;
}

// The host is b's parent, so b is deleted with the host. SetBackdrop must come before Event_Open,
// which moves the backdrop into Pic.
struct Button {
  QWidget host;
  PictureButton* b;
  Button() {
    host.resize(200, 200);
    b = new PictureButton(&host);
    b->setGeometry(0, 0, kW, kH);
    b->SetBackdrop(TestPicture());
    b->Event_Open();
    b->Text = "One File";
  }
};

// Where the picture's pixel (x, y) lands in the face.
QPoint PicturePixel(const PictureButton& b, int x, int y) {
  const QFontMetrics m(b.font());
  // The text block's height, wrapped to the button's width, decides how far down the picture sits,
  // so it is measured with the same font and text the button draws.
  const int h = m.boundingRect(QRect(0, 0, kW, 100000), Qt::TextWordWrap, b.Text).height();
  // The offsets come from InterfaceStuff::mid: the width against the 10-pixel picture, and the
  // height against the picture plus the text block. Adding x and y gives the face pixel.
  return QPoint(InterfaceStuff::mid(kW, 10) + x, InterfaceStuff::mid(kH, h + 10) + y);
}

// Alpha is masked off so the checks compare RGB only.
QRgb Px(const PictureButton& b, QPoint at) { return b.Face().pixel(at) & 0xFFFFFF; }

}  // namespace

class PictureButtonTest : public QObject {
  Q_OBJECT

 private slots:
  // Event_Open takes the backdrop: Pic equals the picture, the backdrop is null afterwards, and
  // Open is emitted exactly once.
  void OpenTakesTheBackdropAndRaisesOpen() {
    PictureButton b;
    b.SetBackdrop(TestPicture());
    QSignalSpy open(&b, &PictureButton::Open);
    b.Event_Open();
    QCOMPARE(open.count(), 1);
    QCOMPARE(b.Pic, TestPicture());
    QVERIFY(b.Backdrop().isNull());
  }

  // The rectangle is half-open: kW - 1 and kH - 1 are inside, while kW, kH and -1 are outside.
  void MouseInIsTheControlsOwnRectangle_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("in");
    QTest::addRow("origin") << 0 << 0 << true;
    QTest::addRow("last pixel") << kW - 1 << kH - 1 << true;
    QTest::addRow("width") << kW << 0 << false;
    QTest::addRow("height") << 0 << kH << false;
    QTest::addRow("left of it") << -1 << 0 << false;
    QTest::addRow("above it") << 0 << -1 << false;
  }
  void MouseInIsTheControlsOwnRectangle() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, in);
    Button t;
    QCOMPARE(t.b->MouseIn(x, y), in);
  }

  // Row 0 has the second colour, the last row the first; nothing outside the picture changes.
  void GradientEnds() {
    // The gradient runs down the rows. With kH rows, row 0 gets 0xDD, row kH - 1 gets 0xEE, and
    // row kH / 2 lies strictly between them.
    QImage p(3, kH, QImage::Format_ARGB32);
    PictureButton::DrawGradient(p, QColor(0xEEEEEE), QColor(0xDDDDDD));
    QCOMPARE(p.pixel(0, 0) & 0xFFFFFF, 0xDDDDDDu);
    QCOMPARE(p.pixel(2, 0) & 0xFFFFFF, 0xDDDDDDu);
    QCOMPARE(p.pixel(1, kH - 1) & 0xFFFFFF, 0xEEEEEEu);
    const int mid = qRed(p.pixel(0, kH / 2));
    QVERIFY(mid > 0xDD && mid < 0xEE);

    // A single row is both first and last; the test expects the second colour, 0xDD.
    QImage one(4, 1, QImage::Format_ARGB32);
    PictureButton::DrawGradient(one, QColor(0xEEEEEE), QColor(0xDDDDDD));
    QCOMPARE(one.pixel(3, 0) & 0xFFFFFF, 0xDDDDDDu);
  }

  void FadesAtTheirEnds_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("black");
    QTest::addColumn<int>("white");
    // The expected values fit channel × factor + offset, truncated: white 255 × 0.7 + 64 = 242.5
    // gives 242, and black 0 × 0.7 + 64 gives 64.
    QTest::addRow("disabled: lighter") << 0.7 << 64 << 64 << 242;
    // With no offset, white becomes 255 × 0.7 = 178.5, truncated to 178 (0xB2), and black stays 0.
    QTest::addRow("held: darker") << 0.7 << 0 << 0 << 178;
  }
  void FadesAtTheirEnds() {
    QFETCH(double, factor);
    QFETCH(int, offset);
    QFETCH(int, black);
    QFETCH(int, white);
    const QImage faded = PictureButton::TransGraphics(TestPicture(), factor, offset);
    QCOMPARE(faded.size(), QSize(10, 10));
    QCOMPARE(faded.pixel(1, 1), qRgba(black, black, black, 255));
    QCOMPARE(faded.pixel(9, 9), qRgba(white, white, white, 255));
    QCOMPARE(qAlpha(faded.pixel(0, 0)), 0);  // the transparency stays
    // A null picture gives back a null image rather than a faded one.
    QVERIFY(PictureButton::TransGraphics(QImage(), factor, offset).isNull());
  }

  void LooksByState() {
    Button t;
    PictureButton& b = *t.b;
    const QPoint black = PicturePixel(b, 1, 1);

    b.MyDraw(false);  // plain
    // Point (5, 1) lies just below the top, clear of the left border column, so it reads the
    // gradient's top colour.
    QCOMPARE(Px(b, QPoint(5, 1)), 0xDDDDDDu);
    // Row kH - 2 is the lowest gradient row, close enough to 0xEE to be at least 0xED.
    QVERIFY((Px(b, QPoint(5, kH - 2)) & 0xFF) >= 0xEDu);  // the last row is the border
    QCOMPARE(Px(b, QPoint(0, 40)), 0x888888u);
    QCOMPARE(Px(b, QPoint(kW - 1, 40)), 0x888888u);
    QCOMPARE(Px(b, black), 0x000000u);
    QCOMPARE(Px(b, PicturePixel(b, 9, 9)), 0xFFFFFFu);
    QVERIFY(!b.DrawMouseIn);

    // Mouse-over lightens the gradient's top from 0xDD to 0xCC and sets DrawMouseIn.
    b.MyDraw(true);  // mouse-over
    QCOMPARE(Px(b, QPoint(5, 1)), 0xCCCCCCu);
    QVERIFY(b.DrawMouseIn);

    // A press inside returns true. The held look darkens the top to 0xBB and fades the picture:
    // white becomes 0xB2, as in the held row above.
    QVERIFY(b.Event_MouseDown(5, 5));  // held: darker picture
    QCOMPARE(Px(b, QPoint(5, 1)), 0xBBBBBBu);
    QCOMPARE(Px(b, PicturePixel(b, 9, 9)), 0xB2B2B2u);

    // The release clears the held state before disabling, so the disabled look is drawn from a
    // plain state.
    b.Event_MouseUp(5, 5);
    b.setEnabled(false);  // disabled: plain gradient, lighter picture, grey border
    b.MyDraw(false);
    QCOMPARE(Px(b, QPoint(5, 1)), 0xDDDDDDu);
    // Disabled fading maps black to 0 × 0.7 + 64 = 64, which is 0x40.
    QCOMPARE(Px(b, black), 0x404040u);
    QCOMPARE(Px(b, QPoint(0, 40)), 0xAAAAAAu);
    QCOMPARE(b.CurrTextColor(), QColor(0x555555));
  }

  // Leaving during a press clears DrawMouseIn, and a release outside ends the press without
  // emitting Action.
  void PressInsideReleaseOutsideDoesNothing() {
    Button t;
    QSignalSpy action(t.b, &PictureButton::Action);
    QVERIFY(t.b->Event_MouseDown(10, 10));
    QVERIFY(t.b->DrawMouseDown);
    t.b->Event_MouseDrag(kW + 5, 10);
    QVERIFY(!t.b->DrawMouseIn);
    t.b->Event_MouseUp(kW + 5, 10);
    QCOMPARE(action.count(), 0);
    QVERIFY(!t.b->DrawMouseDown);
    QVERIFY(!t.b->DrawMouseIn);
    QCOMPARE(Px(*t.b, QPoint(5, 1)), 0xDDDDDDu);
  }

  // Held outside keeps the darkened picture on the plain gradient. Coming back in restores the
  // held gradient, and the release inside then acts once and shows mouse-over.
  void DragOutAndBackInThenReleaseActsOnce() {
    Button t;
    QSignalSpy action(t.b, &PictureButton::Action);
    t.b->Event_MouseDown(10, 10);
    t.b->Event_MouseDrag(-3, 10);
    QVERIFY(!t.b->DrawMouseIn);
    // Held outside: plain gradient with the darkened picture.
    QCOMPARE(Px(*t.b, QPoint(5, 1)), 0xDDDDDDu);
    QCOMPARE(Px(*t.b, PicturePixel(*t.b, 9, 9)), 0xB2B2B2u);
    t.b->Event_MouseDrag(20, 20);
    QVERIFY(t.b->DrawMouseIn);
    QCOMPARE(Px(*t.b, QPoint(5, 1)), 0xBBBBBBu);
    t.b->Event_MouseUp(20, 20);
    QCOMPARE(action.count(), 1);
    QVERIFY(t.b->DrawMouseIn);
    QCOMPARE(Px(*t.b, QPoint(5, 1)), 0xCCCCCCu);  // mouse-over look
  }

  // Face's cacheKey changes only when the face is redrawn. A move outside while already outside,
  // or inside while already inside, must leave it unchanged.
  void MovesRedrawOnlyWhenCrossingTheEdge() {
    Button t;
    t.b->MyDraw(false);
    const qint64 before = t.b->Face().cacheKey();
    t.b->Event_MouseMove(kW + 1, 3);
    QCOMPARE(t.b->Face().cacheKey(), before);
    t.b->Event_MouseMove(3, 3);
    QVERIFY(t.b->DrawMouseIn);
    const qint64 inside = t.b->Face().cacheKey();
    t.b->Event_MouseMove(4, 4);
    QCOMPARE(t.b->Face().cacheKey(), inside);
  }

  // Disabling during a press: the release still clears DrawMouseDown but emits nothing, a later
  // press returns false, and enter or move emit nothing.
  void ADisabledButtonIgnoresTheMouse() {
    Button t;
    QSignalSpy action(t.b, &PictureButton::Action);
    t.b->Event_MouseDown(5, 5);
    t.b->setEnabled(false);
    t.b->Event_MouseUp(5, 5);  // the up still clears the held state
    QVERIFY(!t.b->DrawMouseDown);
    QCOMPARE(action.count(), 0);
    QVERIFY(!t.b->Event_MouseDown(5, 5));
    QVERIFY(!t.b->DrawMouseDown);
    t.b->Event_MouseEnter();
    t.b->Event_MouseMove(kW + 4, 4);
    QCOMPARE(action.count(), 0);
  }

  // A platform paint draws the plain look even with the pointer inside; the next move inside brings the
  // mouse-over look back.
  void APaintDrawsThePlainLook() {
    // Event_Paint clears DrawMouseIn, so the next move inside sets it again.
    Button t;
    t.b->Event_MouseEnter();
    QVERIFY(t.b->DrawMouseIn);
    t.b->Event_Paint();
    QVERIFY(!t.b->DrawMouseIn);
    t.b->Event_MouseMove(8, 8);
    QVERIFY(t.b->DrawMouseIn);
  }

  void RealClicksThroughQt() {
    Button t;
    t.host.show();
    // The window must be exposed before Qt's synthetic mouse events reach the button.
    QVERIFY(QTest::qWaitForWindowExposed(&t.host));
    QSignalSpy action(t.b, &PictureButton::Action);
    QTest::mouseClick(t.b, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(action.count(), 1);
    // A press inside followed by a release outside leaves the count at one click.
    QTest::mousePress(t.b, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(t.b, Qt::LeftButton, {}, QPoint(kW + 20, 30));
    QCOMPARE(action.count(), 1);
    // What Qt paints is the face.
    const QImage shown = t.b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(5, 1) & 0xFFFFFF, 0xDDDDDDu);
  }

  // With no backdrop opened, MyDraw still paints the mouse-over gradient.
  void NoPictureStillDraws() {
    PictureButton b;
    b.resize(kW, kH);
    b.Event_Open();
    b.Text = "Clipboard";
    b.MyDraw(true);
    QCOMPARE(b.Face().pixel(5, 1) & 0xFFFFFF, 0xCCCCCCu);
  }
};

TALLOWBY_QTEST_MAIN(PictureButtonTest)
#include "picturebutton_test.moc"
