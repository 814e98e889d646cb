// The batch window: its layout, the three options in the preferences store, adding and removing rows,
// drops, the tools through the menu, and the conversion with the settings window answered by the test.

#include "QtTestMain.h"

#include "../platform/support/TempFolder.h"
#include "FileDialogSupport.h"
#include "batch/FilesList.h"
#include "batch/WinFiles.h"
#include "helpers/MenuBar1.h"
#include "helpers/MenuHandlers.h"
#include "helpers/WinErrList.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/XButton.h"
#include "settings/WinSettings.h"
#include "xml/TinyPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <filesystem>

namespace {

// The types filled in on first run and whenever the field is emptied; 14 entries, which the Types
// counts below rely on.
const QString kDefaultTypes = QStringLiteral("txt, html, htm, css, cog, js, cpp, c, h, xml, dtd, php, rb, py");

// Makes any missing parent folders first, so paths such as "d/sub/c.txt" can be written in one
// call; returns the full path that Write gives back.
std::string Put(const TempFolder& tmp, const std::string& relative, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(tmp / relative).parent_path());
  return tmp.Write(relative, bytes);
}

QString PaneText() { return WinErrList::Shared()->Text(); }

// A fresh, empty feedback window, as after the user closed it.
void FreshFeedback() {
  // The guarded pointer and the flush of pending deferred deletions let a window that deletes
  // itself on close be gone here, so the next Shared() call starts with an empty pane.
  QPointer<WinErrList> w = WinErrList::Shared();
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The caller owns the returned data; the tests hold it in a unique_ptr.
QMimeData* DropOf(const std::vector<std::string>& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
  data->setUrls(urls);
  return data;
}

// Answers the settings window of the next Convert: the target (and the source, when given) chosen by name,
// then OK; nullptr target name: Cancel. `shown` receives the window's title, or stays empty when it never
// came up.
void AnswerSettings(const char* target, QString* shown, const char* source = nullptr) {
  // A zero-delay timer fires only once the event loop runs, which is inside the modal loop that
  // Convert starts for the settings window; a window that is not visible by then leaves shown
  // untouched. The pointers are captured by value, so string literals are what callers pass.
  QTimer::singleShot(0, [target, shown, source] {
    WinSettings* s = WinSettings::Shared();
    if (!s->isVisible()) return;
    *shown = s->windowTitle();
    if (target == nullptr) {
      s->pbCancel->click();
      return;
    }
    // IndexOf turns an encoding name into its row in the combo box, so both choices are made by
    // name.
    if (source != nullptr) s->cbFrom->setCurrentIndex(BetterEncodingStuff::IndexOf(String(source)));
    s->cbTo->setCurrentIndex(BetterEncodingStuff::IndexOf(String(target)));
    s->pbOK->click();
  });
}

}  // namespace

class BatchWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempFolder> prefsFolder;

  // The preferences store as after a restart of the program: saved, then read again from its file.
  void RestartPrefs() {
    // Saving first matters: the new store reads only what is in the file, so anything not saved
    // would look lost after the restart.
    App::Instance()->Prefs->Save();
    App::Instance()->Prefs = std::make_unique<TinyPrefs>(FolderItem(*prefsFolder / "Tallowby.xml"));
  }

  // Both pickers are stubbed to return nothing, so a stray click on Add File or Add Folder never
  // opens a real dialog; tests that need a pick replace the stub.
  WinFiles* Fresh() {
    WinFiles* w = SpecialWindow::Make<WinFiles>();
    w->SelectFolder = [] { return std::nullopt; };
    w->GetOpenFolderItem = [] { return std::nullopt; };
    return w;
  }

 private slots:
  // Each test gets its own store file in a new temporary folder, so every window starts from
  // first-run defaults.
  void init() {
    prefsFolder = std::make_unique<TempFolder>();
    App::Instance()->Prefs = std::make_unique<TinyPrefs>(FolderItem(*prefsFolder / "Tallowby.xml"));
    FreshFeedback();
  }
  // Windows are deleted while the store still exists, then the store is dropped.
  void cleanup() {
    DeleteWindows();
    App::Instance()->Prefs.reset();
  }

  void Layout() {
    WinFiles* w = Fresh();
    QCOMPARE(w->windowTitle(), QStringLiteral("Convert / Verify Text Files"));
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // 433 by 382 is the opening content size; the resize checks below measure offsets from it.
    QCOMPARE(w->Content()->size(), QSize(433, 382));
    QCOMPARE(w->ListBox1->geometry(), QRect(5, 84, 423, 276));
    QCOMPARE(w->pbConvertAll->geometry(), QRect(353, 6, 75, 20));
    QCOMPARE(w->pbConvertAll->text(), QStringLiteral("Convert"));
    QVERIFY(w->pbConvertAll->isDefault());
    QVERIFY(!w->pbConvertAll->isEnabled());
    QVERIFY(!w->pbAction->isEnabled());
    QCOMPARE(w->pbAction->text(), QStringLiteral("Action..."));
    QCOMPARE(w->pbAdd->text(), QStringLiteral("Add File"));
    QCOMPARE(w->pbFolder->text(), QStringLiteral("Add Folder"));
    QCOMPARE(w->StaticText1->text(), QStringLiteral("(You can drag files / folders here to add them to the list!)"));
    QCOMPARE(w->StaticText2->text(), QStringLiteral("File Types:"));
    QCOMPARE(w->ckAllSubFolders->text(), QStringLiteral("Add Subfolders"));
    QCOMPARE(w->pmMoveType->count(), 2);
    QCOMPARE(w->pmMoveType->itemText(0), QStringLiteral("Move Originals"));
    QCOMPARE(w->pmMoveType->itemText(1), QStringLiteral("Put Converted Files In A Folder Next To Originals"));
    QVERIFY(!w->ProgressBar1->isVisible());
    QVERIFY(w->StaticText1->isVisible());
    QVERIFY(w->acceptDrops());
    // Never narrower than it opens; the list grows with the window, the strip moves with the bottom.
    w->resize(200, 600);
    // Resizing is carried out asynchronously by the window system, hence the retrying compare; a
    // width of 200 is held at the 433 minimum.
    QTRY_COMPARE(w->Content()->width(), 433);
    w->resize(533, w->height());
    QTRY_COMPARE(w->Content()->width(), 533);
    // Widening by 100 (433 to 533) widens the list by the same 100 (423 to 523) and moves Convert
    // right by 100 (353 to 453).
    QCOMPARE(w->ListBox1->width(), 523);
    QCOMPARE(w->pbConvertAll->x(), 453);
    // The checkbox keeps its distance to the bottom: 363 in a 382-high content, so 19 above the
    // bottom edge at any height.
    QCOMPARE(w->ckAllSubFolders->y(), w->Content()->height() - 382 + 363);
  }

  void FirstRunDefaults() {
    WinFiles* w = Fresh();
    QCOMPARE(w->pmMoveType->currentIndex(), 0);
    QVERIFY(w->Files().MoveOriginals);
    QCOMPARE(w->efTypes->text(), kDefaultTypes);
    QCOMPARE(w->Files().Types.size(), size_t{14});
    QVERIFY(!w->ckAllSubFolders->isChecked());
    // The defaults are also written into the store on first run, not only shown in the field.
    QCOMPARE(QString::fromStdString(App::Instance()->Prefs->ValueData(WinFiles::kKeyTypes).ToString()), kDefaultTypes);
  }

  void OptionsComeBackAfterARestart() {
    WinFiles* w = Fresh();
    w->pmMoveType->setCurrentIndex(1);
    w->efTypes->setText("txt, *");
    w->ckAllSubFolders->setChecked(true);
    // Row 1 of the pop-up clears MoveOriginals, and the "*" entry sets AnyFileType; only "txt"
    // counts in Types, as the size of 1 after the restart shows.
    QVERIFY(!w->Files().MoveOriginals);
    QVERIFY(w->Files().AnyFileType);
    w->close();
    // The window is deleted before the restart, so the window opened next reads all three options
    // from the reloaded store.
    DeleteWindows();
    RestartPrefs();

    WinFiles* again = Fresh();
    QCOMPARE(again->pmMoveType->currentIndex(), 1);
    QVERIFY(!again->Files().MoveOriginals);
    QCOMPARE(again->efTypes->text(), QStringLiteral("txt, *"));
    QVERIFY(again->Files().AnyFileType);
    QCOMPARE(again->Files().Types.size(), size_t{1});
    QVERIFY(again->ckAllSubFolders->isChecked());
  }

  // A stored placement that names no row of the pop-up (a hand-edited or foreign file) means "Move
  // Originals", as an absent one does; the stored value is left for the user's next choice to replace.
  void UnknownPlacementMeansMoveOriginals_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("past the rows") << QByteArray("5");
    QTest::newRow("negative") << QByteArray("-1");
    QTest::newRow("no number") << QByteArray("abc");
  }
  // Each stored value is written before the window opens, so the window reads it while it is
  // built.
  void UnknownPlacementMeansMoveOriginals() {
    QFETCH(QByteArray, stored);
    App::Instance()->Prefs->ValueData(WinFiles::kKeyMove, Quibbet(stored.toStdString()));
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "one\n");
    WinFiles* w = Fresh();
    QCOMPARE(w->pmMoveType->currentText(), QStringLiteral("Move Originals"));
    QVERIFY(w->Files().MoveOriginals);
    // The stored bytes are still exactly as written: only showing them falls back to row 0.
    QCOMPARE(QByteArray::fromStdString(App::Instance()->Prefs->ValueData(WinFiles::kKeyMove).ToString()), stored);

    // Converting in move mode proves the fallback works: the original goes into the originals
    // folder, the converted text replaces it in place, and no folder named after the target is
    // made.
    w->StartGetFile(FolderItem(a), true);
    BoxRecorder rec;
    QString title;
    AnswerSettings("UTF-16-LE", &title);
    w->Convert();
    QCOMPARE(TempFolder::Read(tmp / "Tallowby_Originals/a.txt"), std::string("one\n"));
    // UTF-16-LE puts a zero byte after each of these ASCII characters, so the 4 characters of
    // "one\n" become 8 bytes.
    QCOMPARE(TempFolder::Read(a), std::string("o\0n\0e\0\n\0", 8));
    QVERIFY(!TempFolder::Exists(tmp / "Tallowby_UTF-16-LE"));
  }

  void EmptyingTheFieldRefillsIt() {
    WinFiles* w = Fresh();
    w->efTypes->setText("xml");
    QCOMPARE(w->Files().Types.size(), size_t{1});
    // Clearing the field puts the defaults back in it, in Types and in the store.
    w->efTypes->clear();
    QCOMPARE(w->efTypes->text(), kDefaultTypes);
    QCOMPARE(w->Files().Types.size(), size_t{14});
    QCOMPARE(QString::fromStdString(App::Instance()->Prefs->ValueData(WinFiles::kKeyTypes).ToString()), kDefaultTypes);
  }

  // Without subfolders only a.txt is listed: b.jpg is not of a listed type and sub is not walked.
  // The second column holds the canonical folder path.
  void AddFolderListsItsFilesAndCancelBeeps() {
    TempFolder tmp;
    Put(tmp, "d/a.txt", "a");
    Put(tmp, "d/b.jpg", "b");
    Put(tmp, "d/sub/c.txt", "c");
    WinFiles* w = Fresh();
    BoxRecorder rec;
    w->SelectFolder = [&] { return FolderItem(tmp / "d"); };
    QTest::mouseClick(w->pbFolder, Qt::LeftButton);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{1});
    QCOMPARE(w->ListBox1->Cell(0, 0), QStringLiteral("a.txt"));
    QCOMPARE(w->ListBox1->Cell(0, 1), QString::fromStdString(std::filesystem::canonical(tmp / "d").string()));
    QVERIFY(w->pbConvertAll->isEnabled());
    QVERIFY(w->pbAction->isEnabled());
    QCOMPARE(rec.beeps, 0);
    QVERIFY(rec.boxes.empty());
    QVERIFY(!WinErrList::Shared()->isVisible());

    // With subfolders on, adding the same folder again brings only c.txt, so the count goes to 2
    // and a.txt is not listed twice.
    w->ckAllSubFolders->setChecked(true);
    QTest::mouseClick(w->pbFolder, Qt::LeftButton);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{2});

    // A cancelled folder pick beeps once and changes nothing.
    w->SelectFolder = [] { return std::nullopt; };
    QTest::mouseClick(w->pbFolder, Qt::LeftButton);
    QCOMPARE(rec.beeps, 1);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{2});
  }

  void AddFileListsAnyTypeAndReportsAMissingOne() {
    TempFolder tmp;
    std::string jpg = Put(tmp, "photo.jpg", "x");
    WinFiles* w = Fresh();
    BoxRecorder rec;
    w->GetOpenFolderItem = [&] { return FolderItem(jpg); };
    // AddOneFile returns true when a file was picked and false when the pick was cancelled; a file
    // named by hand is listed whatever its type.
    QVERIFY(w->AddOneFile());
    QCOMPARE(w->ListBox1->ListCount(), int64_t{1});
    w->GetOpenFolderItem = [] { return std::nullopt; };
    QVERIFY(!w->AddOneFile());

    // A path that does not exist is not listed; it is reported in the Feedback window as a file
    // that can't be read.
    w->StartGetFile(FolderItem(tmp / "gone.txt"), true);
    QVERIFY(WinErrList::Shared()->isVisible());
    QCOMPARE(PaneText(), QString::fromStdString("Can't read file: " + tmp / "gone.txt"));
  }

  // "Add File" opens the dialog in which a folder can be chosen too: a folder's files are walked as with
  // "Add Folder", a file of any kind is listed as named.
  void AddFileTakesAFolderOrAFileFromItsDialog() {
    TempFolder tmp;
    Put(tmp, "d/a.txt", "a");
    Put(tmp, "d/b.jpg", "b");
    std::string jpg = Put(tmp, "photo.jpg", "x");
    // Made without Fresh, so the real dialog comes up and file_dialog_test answers it.
    WinFiles* w = SpecialWindow::Make<WinFiles>();
    bool shown = false;
    file_dialog_test::AnswerFileOrFolder(QString::fromStdString(tmp.Path()), "d", &shown);
    QTest::mouseClick(w->pbAdd, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{1});
    QCOMPARE(w->ListBox1->Cell(0, 0), QStringLiteral("a.txt"));
    file_dialog_test::AnswerFileOrFolder(QString::fromStdString(tmp.Path()), "photo.jpg", &shown);
    QTest::mouseClick(w->pbAdd, Qt::LeftButton);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{2});
    QCOMPARE(w->ListBox1->Cell(1, 0), QStringLiteral("photo.jpg"));
  }

  void FileListEntriesAreExplicitAndANilListAddsNothing() {
    TempFolder tmp;
    std::string jpg = Put(tmp, "photo.jpg", "x");
    std::string txt = Put(tmp, "a.txt", "x");
    WinFiles* w = Fresh();
    // The same file given twice is listed once, so three entries give two rows; a nullopt list
    // adds nothing.
    w->StartGetMultiFiles(std::vector<FolderItem>{FolderItem(jpg), FolderItem(txt), FolderItem(jpg)});
    QCOMPARE(w->ListBox1->ListCount(), int64_t{2});
    w->StartGetMultiFiles(std::nullopt);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{2});
  }

  void DeleteKeysRemoveTheSelectedRows() {
    TempFolder tmp;
    for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) Put(tmp, std::string("d/") + n, "x");
    WinFiles* w = Fresh();
    // The folder's four files are listed in reverse name order, as the existing note shows.
    w->StartGetFile(FolderItem(tmp / "d"), false);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{4});  // d, c, b, a

    // With no row selected, a delete key removes nothing and Convert stays enabled.
    QTest::keyClick(w->ListBox1, Qt::Key_Backspace);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{4});
    QVERIFY(w->pbConvertAll->isEnabled());

    // Rows 0 and 2 are selected, d.txt and b.txt in that order, so c.txt and a.txt remain; Files()
    // shrinks with the list.
    w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(w->ListBox1, Qt::Key_Delete);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{2});
    QCOMPARE(w->ListBox1->Cell(0, 0), QStringLiteral("c.txt"));
    QCOMPARE(w->ListBox1->Cell(1, 0), QStringLiteral("a.txt"));
    QCOMPARE(w->Files().Count(), int64_t{2});

    // A removed file can be added again.
    w->StartGetFile(FolderItem(tmp / "d"), false);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{4});

    w->activateWindow();
    // Select All and Clear through the menu: an empty list disables both Convert and Action.
    MenuDispatch::Run("EditSelectAll", w);
    QCOMPARE(int64_t(w->ListBox1->SelectedRows().size()), int64_t{4});
    MenuDispatch::Run("EditClear", w);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{0});
    QVERIFY(!w->pbConvertAll->isEnabled());
    QVERIFY(!w->pbAction->isEnabled());
  }

  // Return in the open placement list only chooses a row; with no list open it presses Convert.
  void ReturnChoosesInTheOpenListAndOtherwiseConverts() {
    TempFolder tmp;
    Put(tmp, "a.txt", "one\n");
    WinFiles* w = Fresh();
    w->StartGetFile(FolderItem(tmp / "a.txt"), true);
    w->pmMoveType->setCurrentIndex(0);
    QStringList asked;  // the settings windows that came up, each cancelled
    // A 10 ms watch cancels any settings window that comes up and records its title, so an
    // unwanted Convert shows up in asked without blocking the test.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&asked] {
      WinSettings* s = WinSettings::Shared();
      if (!s->isVisible()) return;
      asked << s->windowTitle();
      s->pbCancel->click();
    });
    watch.start(10);
    QVERIFY(KeyInOpenList(w->pmMoveType, 1, Qt::Key_Return));
    QCOMPARE(w->pmMoveType->currentIndex(), 1);
    // The wait gives a Convert that was started by mistake time to open its window before asked is
    // checked.
    QTest::qWait(50);
    QCOMPARE(asked, QStringList());
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // Return in the types field goes to the default button, Convert; the settings window is
    // cancelled, so the folder still holds only a.txt.
    QTest::keyClick(w->efTypes, Qt::Key_Return);
    QCOMPARE(asked, QStringList({"Conversion Settings - a.txt"}));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
  }

  void ClearIsEnabledOnlyWithASelection() {
    TempFolder tmp;
    WinFiles* w = Fresh();
    w->StartGetFile(FolderItem(Put(tmp, "a.txt", "x")), true);
    QAction* clear = MenuBar1::Shared()->Item("EditClear");
    // Event_EnableMenuItems recomputes the menu state; Clear follows the list's selection and not
    // merely whether rows exist.
    w->Event_EnableMenuItems();
    QVERIFY(!clear->isEnabled());
    w->ListBox1->selectAll();
    w->Event_EnableMenuItems();
    QVERIFY(clear->isEnabled());
  }

  void DropsOfOneAndOfSeveralItems() {
    TempFolder tmp;
    std::string jpg = Put(tmp, "photo.jpg", "x");
    std::string other = Put(tmp, "other.jpg", "x");
    std::string txt = Put(tmp, "a.txt", "x");
    Put(tmp, "d/in.txt", "x");
    WinFiles* w = Fresh();
    std::unique_ptr<QMimeData> one(DropOf({jpg}));
    w->mDropObject(one.get());
    QCOMPARE(w->ListBox1->ListCount(), int64_t{1});
    std::unique_ptr<QMimeData> several(DropOf({other, txt, tmp / "d"}));
    w->mDropObject(several.get());
    QCOMPARE(w->ListBox1->ListCount(), int64_t{3});
    QVERIFY(w->pbConvertAll->isEnabled());

    // Text is no file: the window does not take it.
    QMimeData text;
    text.setText("hello");
    // The drag enter carries only text, so the window must reject it, while the same event with
    // file URLs is accepted.
    QDragEnterEvent enter(QPoint(10, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QVERIFY(!enter.isAccepted());
    std::unique_ptr<QMimeData> files(DropOf({txt}));
    QDragEnterEvent enterFiles(QPoint(10, 100), Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enterFiles);
    QVERIFY(enterFiles.isAccepted());
  }

  void RepairThroughTheToolsMenu() {
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "fine\n");
    std::string c = Put(tmp, "c.txt", "bad \xFF\n");
    WinFiles* w = Fresh();
    w->StartGetMultiFiles(std::vector<FolderItem>{FolderItem(a), FolderItem(c)});
    BoxRecorder rec;
    MenuDispatch::Run("ToolsRepairUTF8", w);
    // Repair shows a single summary box and writes the mended copy of c.txt into the fixed-files
    // folder.
    QCOMPARE(rec.boxes.size(), size_t{1});
    QCOMPARE(rec.boxes[0].text,
             QStringLiteral("Bad UTF-8 characters have been replaced with multiple '?' characters.\n\n"
                            "The new files are placed next to the original, so this is a safe, non-destructive operation."));
    QCOMPARE(QString::fromStdString(TempFolder::Read(tmp / "Tallowby_FixedUTF8/c.txt")), QStringLiteral("bad ?\n"));
    // After the run the progress bar is hidden again and the subfolders checkbox is back in its
    // place.
    QVERIFY(!w->ProgressBar1->isVisible());
    QVERIFY(w->ckAllSubFolders->isVisible());

    // Verifying lists the file with the bad byte in the Feedback window and shows no further box,
    // so the count stays at 1.
    MenuDispatch::Run("ToolsVerifyUnicode", w);
    QVERIFY(WinErrList::Shared()->isVisible());
    QVERIFY(PaneText().contains(QString::fromStdString(c)));
    QCOMPARE(rec.boxes.size(), size_t{1});
  }

  void DetectionListsOneLinePerFile() {
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "ascii\n");
    WinFiles* w = Fresh();
    w->StartGetFile(FolderItem(a), true);
    MenuDispatch::Run("ToolsDetectUni", w);
    // Detection writes one line per file, the path followed by what was found.
    QCOMPARE(PaneText(), QString::fromStdString(a + ": The text is ASCII."));
  }

  void RemoveOldOriginalsAndItsSummaries() {
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "x");
    Put(tmp, "Tallowby_Originals/a.txt", "old");
    WinFiles* w = Fresh();
    w->StartGetFile(FolderItem(a), true);
    BoxRecorder rec;
    // The first run removes the old originals folder; the second finds none, and each run shows
    // its own box.
    MenuDispatch::Run("ToolsRemoveOriginals", w);
    MenuDispatch::Run("ToolsRemoveOriginals", w);
    QCOMPARE(rec.boxes.size(), size_t{2});
    QCOMPARE(rec.boxes[0].text, QStringLiteral("Removed the old originals."));
    QCOMPARE(rec.boxes[1].text, QStringLiteral("There were no old originals to remove!"));
    QVERIFY(!TempFolder::Exists(tmp / "Tallowby_Originals"));
  }

  void DuringARunTheWindowRepaintsButTakesNoInput() {
    TempFolder tmp;
    WinFiles* w = Fresh();
    for (int i = 0; i < 4; ++i) w->StartGetFile(FolderItem(Put(tmp, "f" + std::to_string(i) + ".txt", "x")), true);
    // A paint interval of 0 lets the run handle events after every file, so the zero-delay timer
    // fires while the run is still going.
    w->PaintInterval = 0;
    int dialogs = 0;
    w->GetOpenFolderItem = [&] {
      ++dialogs;
      return std::nullopt;
    };
    bool sawBusy = false;
    bool stayedOpen = false;
    // Mid-run the window reports Busy, ignores the Add click and the delete key, and refuses to
    // close.
    QTimer::singleShot(0, [&] {
      sawBusy = w->Busy();
      QTest::mouseClick(w->pbAdd, Qt::LeftButton);
      QTest::keyClick(w->ListBox1, Qt::Key_Delete);
      stayedOpen = !w->close() && w->isVisible();
    });
    BoxRecorder rec;
    MenuDispatch::Run("ToolsVerifyUnicode", w);
    QCoreApplication::processEvents();
    QVERIFY(sawBusy);
    QVERIFY(stayedOpen);
    QCOMPARE(dialogs, 0);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{4});
    QVERIFY(!w->Busy());
    // After the run the window works again.
    QTest::mouseClick(w->pbAdd, Qt::LeftButton);
    // The dialog counter moves only now, so the click during the run really was ignored.
    QCOMPARE(dialogs, 1);
  }

  void TheSummaryBoxComesOnceTheRunHasEnded() {
    // A box shown while the run still holds back input could never be answered.
    TempFolder tmp;
    WinFiles* w = Fresh();
    w->StartGetFile(FolderItem(Put(tmp, "a.txt", "fine\n")), true);
    BoxRecorder rec;
    std::vector<bool> busyAtBox;
    // The presenter records Busy each time a box is shown: the repair summary and the conversion
    // summary, both after their run has ended.
    rec.SetPresenter([&](QMessageBox&) {
      busyAtBox.push_back(w->Busy());
      return QMessageBox::Ok;
    });
    MenuDispatch::Run("ToolsRepairUTF8", w);
    QString title;
    AnswerSettings("UTF-16-LE", &title);
    w->Convert();
    QCOMPARE(busyAtBox, (std::vector<bool>{false, false}));
  }

  void ManyFilesStayLinear() {
    // Adding, selecting all and removing ten thousand rows: quadratic work here would time the test out.
    TempFolder tmp;
    // 20 folders of 500 files give the 10000 rows checked below.
    for (int d = 0; d < 20; ++d) {
      std::filesystem::create_directories(tmp / ("d/" + std::to_string(d)));
      for (int i = 0; i < 500; ++i) tmp.Write("d/" + std::to_string(d) + "/f" + std::to_string(i) + ".txt", "");
    }
    WinFiles* w = Fresh();
    w->ckAllSubFolders->setChecked(true);
    w->StartGetFile(FolderItem(tmp / "d"), false);
    QCOMPARE(w->ListBox1->ListCount(), int64_t{10000});
    // The action handlers are called directly, without going through the menu.
    w->_EditSelectAll_Action();
    w->_EditClear_Action();
    QCOMPARE(w->ListBox1->ListCount(), int64_t{0});
  }

  void ConvertAsksTheSettingsWindowThenConvertsEveryFile() {
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "one\n");
    std::string b = Put(tmp, "b.txt", "two\n");
    WinFiles* w = Fresh();
    // Row 1 puts converted files into a folder named after the target, next to the originals,
    // which stay in place.
    w->pmMoveType->setCurrentIndex(1);
    w->StartGetMultiFiles(std::vector<FolderItem>{FolderItem(a), FolderItem(b)});
    BoxRecorder rec;
    QString title;
    AnswerSettings("UTF-16-LE", &title);
    QTest::mouseClick(w->pbConvertAll, Qt::LeftButton);
    // With no row selected, the settings window previews the first file, a.txt.
    QVERIFY(title.contains("a.txt"));
    QCOMPARE(TempFolder::Read(tmp / "Tallowby_UTF-16-LE/a.txt"), std::string("o\0n\0e\0\n\0", 8));
    QCOMPARE(TempFolder::Read(tmp / "Tallowby_UTF-16-LE/b.txt"), std::string("t\0w\0o\0\n\0", 8));
    QCOMPARE(rec.boxes.size(), size_t{1});
    QCOMPARE(rec.boxes[0].text, QStringLiteral("Converted all the files OK!"));
    QVERIFY(!w->ProgressBar1->isVisible());
    // The list stays as it was.
    QCOMPARE(w->ListBox1->ListCount(), int64_t{2});
  }

  void ConvertInMoveModeWithAFailureShowsTheFeedbackNotTheSummary() {
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "one\n");
    std::string b = Put(tmp, "b.txt", "bad \xFF\n");
    std::string c = Put(tmp, "c.txt", "three\n");
    WinFiles* w = Fresh();
    w->pmMoveType->setCurrentIndex(0);
    w->StartGetMultiFiles(std::vector<FolderItem>{FolderItem(a), FolderItem(b), FolderItem(c)});
    BoxRecorder rec;
    QString title;
    // The selected row gives the preview.
    w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    AnswerSettings("UTF-16-LE", &title);
    w->Convert();
    QVERIFY(title.contains("c.txt"));
    // a and c are converted in place with their originals moved; b failed, so it is left unchanged
    // and not moved.
    QCOMPARE(TempFolder::Read(tmp / "Tallowby_Originals/a.txt"), std::string("one\n"));
    QCOMPARE(TempFolder::Read(a), std::string("o\0n\0e\0\n\0", 8));
    QCOMPARE(TempFolder::Read(b), std::string("bad \xFF\n"));
    QVERIFY(!TempFolder::Exists(tmp / "Tallowby_Originals/b.txt"));
    QCOMPARE(TempFolder::Read(tmp / "Tallowby_Originals/c.txt"), std::string("three\n"));
    // One failure replaces the summary box by the Feedback window, which starts with b's path.
    QVERIFY(rec.boxes.empty());
    QVERIFY(WinErrList::Shared()->isVisible());
    QVERIFY(PaneText().startsWith(QString::fromStdString("Can't convert file: " + b + "\n")));
  }

  void SameFormOverTextNotInItShowsTheFeedbackNotTheSummary() {
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "one\n");
    std::string b = Put(tmp, "b.txt", "\x82\xA0\n");  // Shift_JIS
    WinFiles* w = Fresh();
    w->pmMoveType->setCurrentIndex(1);
    w->StartGetMultiFiles(std::vector<FolderItem>{FolderItem(a), FolderItem(b)});
    BoxRecorder rec;
    QString title;
    // Source and target are the same form: a.txt is copied unchanged, b.txt is rejected since its
    // bytes are not valid in that form.
    AnswerSettings("UTF-8", &title, "UTF-8");
    w->Convert();
    QVERIFY(title.contains("a.txt"));
    QCOMPARE(TempFolder::Read(tmp / "Tallowby_UTF-8/a.txt"), std::string("one\n"));
    QVERIFY(!TempFolder::Exists(tmp / "Tallowby_UTF-8/b.txt"));
    QVERIFY(rec.boxes.empty());
    QVERIFY(WinErrList::Shared()->isVisible());
    QCOMPARE(PaneText(), QString::fromStdString("Can't convert file: " + b +
                                                "\nThe text is not valid UTF-8: there is bad data at byte position 1."));
  }

  void CancelledSettingsConvertNothing() {
    TempFolder tmp;
    std::string a = Put(tmp, "a.txt", "one\n");
    WinFiles* w = Fresh();
    w->StartGetFile(FolderItem(a), true);
    BoxRecorder rec;
    QString title;
    AnswerSettings(nullptr, &title);
    w->Convert();
    // The settings window came up and was cancelled: no box, and the folder still holds only
    // a.txt.
    QVERIFY(!title.isEmpty());
    QVERIFY(rec.boxes.empty());
    QCOMPARE(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
  }

  void NothingToConvert() {
    TempFolder tmp;
    WinFiles* w = Fresh();
    BoxRecorder rec;
    // With an empty list nothing is asked; only a beep.
    w->Convert();  // an empty list: only a beep
    QCOMPARE(rec.beeps, 1);
    QVERIFY(rec.boxes.empty());
    w->StartGetFile(FolderItem(Put(tmp, "empty.txt", "")), true);
    QString title;
    AnswerSettings(nullptr, &title);
    w->Convert();
    // A file with no bytes never brings up the settings window; a box says why and the Feedback
    // window stays closed.
    QVERIFY(title.isEmpty());
    QCOMPARE(rec.boxes.size(), size_t{1});
    QCOMPARE(rec.boxes[0].text, QStringLiteral("Cannot do this operation, because none of the files have any data in them!"));
    QVERIFY(!WinErrList::Shared()->isVisible());
    QCoreApplication::processEvents();
  }

  // A list whose files all failed their read is no list of empty files: the Feedback window tells why, as a
  // run does, and the box stays for files that are read and empty.
  void FilesThatCouldNotBeReadAreToldNotCalledEmpty() {
    TempFolder tmp;
    const std::string a = Put(tmp, "a.txt", "old text\n");
    WinFiles* w = Fresh();
    w->StartGetFile(FolderItem(a), true);
    // An editor that saves by renaming a new file over the old one.
    QCOMPARE(::rename(Put(tmp, "a.new", "new text\n").c_str(), a.c_str()), 0);
    BoxRecorder rec;
    QString title;
    AnswerSettings(nullptr, &title);
    w->Convert();
    QVERIFY(title.isEmpty());
    QVERIFY(rec.boxes.empty());
    QVERIFY(WinErrList::Shared()->isVisible());
    QCOMPARE(PaneText(), QString::fromStdString("Can't read file: " + a + "\nIt was moved or replaced after it was listed."));
    // The new text is left as it is, and the rename used up a.new, so the folder holds one file.
    QCOMPARE(TempFolder::Read(a), std::string("new text\n"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
    QVERIFY(!w->ProgressBar1->isVisible());
    QVERIFY(w->ckAllSubFolders->isVisible());
    QCoreApplication::processEvents();
  }

  void SharedInstance() {
    WinFiles* w = WinFiles::Shared();
    QVERIFY(w->isVisible());
    // Shared returns the same visible window while it exists; after it is closed and the deferred
    // deletion is flushed, the guarded pointer is null and Shared makes a new one.
    QCOMPARE(WinFiles::Shared(), w);
    QPointer<WinFiles> gone = w;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
    QVERIFY(WinFiles::Shared() != nullptr);
  }
};

TALLOWBY_QTEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
