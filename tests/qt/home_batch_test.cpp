// What the home window and the application hand to the batch window: the file list, drops, One File, and
// documents opened with the program.

#include "FileDialogSupport.h"
#include "SettingsSupport.h"

#include "app/WinSplash.h"
#include "batch/WinFiles.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/WinErrList.h"
#include "helpers/WindowList.h"

#include <QFile>
#include <QFileDialog>
#include <QMimeData>

using namespace settings_test;

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // Truncate makes rewriting a file in a later case leave no leftover bytes.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The batch windows that exist, the shared one included.
std::vector<WinFiles*> BatchWindows() {
  std::vector<WinFiles*> found;
  // FrontToBack lists the open windows; qobject_cast keeps only the batch windows.
  for (QWidget* w : WindowList::FrontToBack()) {
    if (auto* f = qobject_cast<WinFiles*>(w)) found.push_back(f);
  }
  return found;
}

// A drag that enters the window and drops there.
void Drop(QWidget* w, const QMimeData* data) {
  // The enter event goes first so the window can accept the drag before the drop arrives, as in a
  // real drag.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
}

}  // namespace

class HomeBatchTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // The home folder is pointed at the temporary folder, so "~/a.txt" in a list resolves there.
    SpecialFolder::OverrideHome(home_.path().toStdString());
    Write(home_.filePath("a.txt"), "alpha\n");
    Write(home_.filePath("b.txt"), "beta\n");
  }
  void init() {
    FreshWindow(app_);
    // Each case starts a fresh feedback run, so the pane holds only that case's messages.
    WinErrList::Shared()->StartList();
  }
  void cleanup() {
    // Any message box shown while the windows close is answered with Cancel at once instead of
    // waiting.
    App::Instance()->Reporter().SetPresenter([](QMessageBox&) { return QMessageBox::Cancel; });
    DeleteWindows();
  }

  // Two existing files, in order, and one message for the line that names nothing; the working directory
  // stays where it was.
  void TheListGoesToTheSharedBatchWindow() {
    const std::string cwd = WenlosHandyStuff::CurrPath();
    const QString list = home_.filePath("list.txt");
    Write(list, "b.txt\nmissing.txt\n~/a.txt\n");
    WinSplash* w = WinSplash::Shared();
    // The list chooser is replaced by a function that returns the list file, so no dialog opens.
    w->ChooseListFile = [list] { return FolderItem(list.toStdString()); };
    w->FileListButton();
    WinFiles* files = WinFiles::Shared();
    QVERIFY(files->isVisible());
    QCOMPARE(files->Files().Count(), 2);
    QCOMPARE(QString::fromStdString(files->Files().File(0).Path()), home_.filePath("b.txt"));
    QCOMPARE(QString::fromStdString(files->Files().File(1).Path()), home_.filePath("a.txt"));
    // The line "missing.txt" gives the only message; the other two lines resolve to files.
    QCOMPARE(WinErrList::Shared()->Text().trimmed(), QStringLiteral("missing.txt: Can't find this file."));
    QCOMPARE(WenlosHandyStuff::CurrPath(), cwd);
  }

  void AListOfEmptyLinesShowsTheBatchWindowOnly() {
    const QString list = home_.filePath("empty-lines.txt");
    Write(list, "\n\n\r\n");
    // A list of only empty lines returns an empty String, logs nothing, and shows the shared batch
    // window with no files.
    QCOMPARE(WinSplash::Shared()->FileListButtonSub(FolderItem(list.toStdString())), String());
    QVERIFY(WinFiles::Shared()->isVisible());
    QCOMPARE(WinFiles::Shared()->Files().Count(), 0);
    QVERIFY(WinErrList::Shared()->Text().isEmpty());
  }

  void ADropOpensAFreshBatchWindow() {
    WinSplash* w = WinSplash::Shared();
    QPointer<WinFiles> shared = WinFiles::Shared();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(home_.filePath("a.txt")), QUrl::fromLocalFile(home_.filePath("b.txt"))});
    // Dropping files on the home window makes a new batch window, and the shared one stays empty.
    Drop(w, &data);
    std::vector<WinFiles*> windows = BatchWindows();
    QCOMPARE(windows.size(), size_t(2));
    // The window order is not fixed, so the fresh window is whichever one is not the shared one.
    WinFiles* fresh = windows[0] == shared ? windows[1] : windows[0];
    QCOMPARE(fresh->Files().Count(), 2);
    QCOMPARE(shared->Files().Count(), 0);

    QMimeData text;
    text.setText("not a file");
    // A drop of plain text with no file URLs makes no window.
    Drop(w, &text);
    QCOMPARE(BatchWindows().size(), size_t(2));
  }

  void OneFileCancelledClosesItsWindow() {
    WinSplash* w = WinSplash::Shared();
    bool dialog = false;
    // With zero delay this runs inside the file dialog's modal loop and rejects it.
    QTimer::singleShot(0, [&] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        dialog = true;
        d->reject();
      }
    });
    w->PictureButton2_Action();
    // The windows closed by the cancel go through deferred deletion; flushing those events removes
    // them before they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog);
    QVERIFY(BatchWindows().empty());
  }

  // A folder chosen for One File: its files are converted (the settings window comes up for them), and
  // the window of the job closes.
  void OneFileTakesAFolder() {
    QDir(home_.path()).mkpath("one");
    Write(home_.filePath("one/c.txt"), "gamma\n");
    bool shown = false;
    file_dialog_test::AnswerFileOrFolder(home_.path(), "one", &shown);
    QString title;
    // Cancels the settings dialog once it is the modal window; it polls again every 20 ms only
    // after the file dialog has been seen and while no title has been recorded.
    std::function<void()> answer = [&] {
      WinSettings* s = WinSettings::Shared();
      if (s->isVisible() && QApplication::activeModalWidget() == s) {
        title = s->windowTitle();
        s->pbCancel->click();
      } else if (shown && title.isEmpty()) {
        QTimer::singleShot(20, answer);
      }
    };
    QTimer::singleShot(20, answer);
    WinSplash::Shared()->PictureButton2_Action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(shown);
    // The settings window's title names the file found inside the chosen folder.
    QVERIFY(title.contains("c.txt"));
    QVERIFY(BatchWindows().empty());
  }

  // Two documents at once: each gets its own batch window and its own settings dialog, one after the
  // other; none runs inside another's dialog.
  void DocumentsOpenOneAfterAnother() {
    App* app = App::Instance();
    QPointer<WinFiles> shared = WinFiles::Shared();
    int dialogs = 0;
    bool nested = false;
    // depth is above zero only while a cancel click runs, so a dialog answered during that click
    // marks nesting.
    int depth = 0;
    std::function<void()> answer;
    answer = [&] {
      WinSettings* s = WinSettings::Shared();
      if (s->isVisible() && QApplication::activeModalWidget() == s) {
        ++dialogs;
        nested = nested || depth > 0;
        ++depth;
        s->pbCancel->click();
        --depth;
      }
      // Polling continues until two dialogs have been answered.
      if (dialogs < 2) QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(0, answer);
    app->OpenDocuments({FolderItem(home_.filePath("a.txt").toStdString()),
                        FolderItem(home_.filePath("b.txt").toStdString())});
    // QTRY keeps processing events for up to 5 seconds, so the queued documents can open one after
    // the other.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs, 2, 5000);
    QTest::qWait(50);
    QVERIFY(!nested);
    std::vector<WinFiles*> windows = BatchWindows();
    // Three windows: the shared one, still empty, and one for each document holding its one file.
    QCOMPARE(windows.size(), size_t(3));
    QCOMPARE(shared->Files().Count(), 0);
    for (WinFiles* f : windows) {
      if (f != shared) QCOMPARE(f->Files().Count(), 1);
    }
  }

 private:
  QTemporaryDir home_;
  TempFolder app_;
};

TALLOWBY_QTEST_MAIN(HomeBatchTest)
#include "home_batch_test.moc"
