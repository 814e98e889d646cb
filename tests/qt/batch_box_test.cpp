// A box that a batch run shows while it holds off the user's input (its summary) still takes its own clicks.

#include "SettingsSupport.h"

#include "batch/WinFiles.h"

#include <QAbstractButton>
#include <QFile>

using namespace settings_test;

class BatchBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void TheSummaryBoxCanBeAnswered() {
    FreshWindow(app_);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello\n");
    f.close();

    QPointer<WinFiles> w = SpecialWindow::Make<WinFiles>();
    w->StartGetFile(FolderItem(path.toStdString()), true);
    QTimer::singleShot(0, [] { WinSettings::Shared()->pbOK->click(); });
    QString shown;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    App::Instance()->Reporter().SetPresenter([&](QMessageBox& box) {
      shown = box.text();
      QTimer::singleShot(50, &box, [&box] { QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton); });
      // Were the click held off, the box would wait for ever: end it after a while all the same.
      QTimer::singleShot(3000, &box, [&box] { box.done(QMessageBox::Cancel); });
      answer = static_cast<QMessageBox::StandardButton>(box.exec());
      return answer;
    });
    w->Convert();
    App::Instance()->Reporter().SetPresenter([](QMessageBox&) { return QMessageBox::Cancel; });
    QCOMPARE(shown, QStringLiteral("Converted all the files OK!"));
    QCOMPARE(answer, QMessageBox::Ok);
    delete w.data();
  }

 private:
  TempFolder app_;
};

TALLOWBY_QTEST_MAIN(BatchBoxTest)
#include "batch_box_test.moc"
