// The picture button on a screen scaled by 2: its face is drawn in the screen's own pixels, so picture,
// caption and border stay sharp, what Qt shows is that face pixel for pixel, and on another screen the
// face is drawn again at that screen's ratio.

#include "QtTestMain.h"

#include "helpers/InterfaceStuff.h"
#include "helpers/PictureButton.h"

#include <QScreen>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Two screens side by side, the first scaled by 2, the second not; set before the application object starts.
std::string ScreensFile() {
  return (std::filesystem::temp_directory_path() / ("tallowby-screens-" + std::to_string(getpid()) + ".json")).string();
}
const bool kScaled = [] {
  std::ofstream(ScreensFile()) << R"({"screens": [{"name": "scaled", "x": 0, "y": 0, "width": 800, "height": 600},
                                                  {"name": "plain", "x": 1600, "y": 0, "width": 800, "height": 600}]})";
  return qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ScreensFile().c_str()) &&
         qputenv("QT_SCREEN_SCALE_FACTORS", "scaled=2;plain=1");
}();

constexpr int kW = 132;
constexpr int kH = 150;

// A 10 x 10 picture, white; where it lands shows that it is drawn at two pixels a point.
QImage White() {
  QImage p(10, 10, QImage::Format_ARGB32);
  p.fill(Qt::white);
  return p;
}

QScreen* Screen(const QString& name) {
  for (QScreen* s : QGuiApplication::screens()) {
    if (s->name() == name) return s;
  }
  return QGuiApplication::primaryScreen();
}

QRgb Px(const QImage& face, int x, int y) { return face.pixel(x, y) & 0xFFFFFF; }

}  // namespace

class PictureButtonScaledTest : public QObject {
  Q_OBJECT

  QWidget host;
  PictureButton* b = nullptr;

 private slots:
  void init() {
    QVERIFY(kScaled);
    host.setScreen(Screen("scaled"));
    host.move(Screen("scaled")->geometry().topLeft());
    b = new PictureButton(&host);
    host.resize(200, 200);
    b->setGeometry(0, 0, kW, kH);
    b->SetBackdrop(White());
    b->Event_Open();
    b->Text = "One File";
  }
  void cleanup() { delete b; }
  void cleanupTestCase() { std::filesystem::remove(ScreensFile()); }

  void FaceIsDrawnAtTheScreensRatio() {
    QCOMPARE(b->devicePixelRatioF(), 2.0);
    b->MyDraw(false);
    const QImage& face = b->Face();
    QCOMPARE(face.devicePixelRatio(), 2.0);
    QCOMPARE(face.size(), QSize(2 * kW, 2 * kH));
    // The border is one point: two pixels on every edge, then the gradient.
    for (int i : {0, 1}) {
      QCOMPARE(Px(face, i, 40), 0x888888u);
      QCOMPARE(Px(face, 2 * kW - 1 - i, 40), 0x888888u);
      QCOMPARE(Px(face, 40, i), 0x888888u);
      QCOMPARE(Px(face, 40, 2 * kH - 1 - i), 0x888888u);
    }
    QCOMPARE(Px(face, 2, 2), 0xDDDDDDu);
    // The picture's last point covers two by two pixels.
    const QFontMetrics m(b->font());
    const int h = m.boundingRect(QRect(0, 0, kW, 100000), Qt::TextWordWrap, b->Text).height();
    const QPoint last(2 * (InterfaceStuff::mid(kW, 10) + 9), 2 * (InterfaceStuff::mid(kH, h + 10) + 9));
    for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
      QCOMPARE(Px(face, last.x() + d.x(), last.y() + d.y()), 0xFFFFFFu);
    QVERIFY(Px(face, last.x() + 2, last.y() + 2) != 0xFFFFFFu);
  }

  // Qt shows the face as it is, not a face of half the pixels scaled up.
  void WhatQtShowsIsTheFace() {
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    b->MyDraw(true);
    const QImage shown = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(2 * kW, 2 * kH));
    QCOMPARE(shown, b->Face().convertToFormat(QImage::Format_RGB32));
    host.hide();
  }

  // Moved to a screen of another ratio, the button draws its face again at that ratio.
  void MovingToAnotherScreenRedraws() {
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    b->MyDraw(true);
    QCOMPARE(b->Face().devicePixelRatio(), 2.0);
    for (QScreen* to : {Screen("plain"), Screen("scaled")}) {
      host.move(to->geometry().topLeft() + QPoint(20, 20));
      QTRY_COMPARE(b->devicePixelRatioF(), to->devicePixelRatio());
      QTRY_COMPARE(b->Face().devicePixelRatio(), to->devicePixelRatio());
      QCOMPARE(b->Face().size(), QSize(kW, kH) * to->devicePixelRatio());
    }
    host.hide();
  }
};

TALLOWBY_QTEST_MAIN(PictureButtonScaledTest)
#include "picturebutton_scaled_test.moc"
