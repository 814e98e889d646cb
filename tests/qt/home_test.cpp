// The home window: its buttons, pictures and tool tips, the version check's hooks, the File List action and
// quitting by closing it.

#include "QtTestMain.h"

#include "app/UpdateChecker.h"
#include "app/WinSplash.h"
#include "helpers/PictureButton.h"
#include "helpers/WinErrList.h"

#include <QAction>
#include <QDir>
#include <QFile>

class HomeTest : public QObject {
  Q_OBJECT

 private slots:
  // initTestCase runs once before every other slot, so the application folder points at the source
  // tree before the first home window loads its button pictures.
  void initTestCase() {
    // The pictures beside a program: here, those of the source tree.
    SpecialFolder::OverrideApplicationFolder(TALLOWBY_TEST_DATA "/../..");
  }
  // cleanup runs after each slot, so windows one slot opens or shows do not carry into the next.
  void cleanup() { DeleteWindows(); }

  void Layout() {
    WinSplash* w = WinSplash::Shared();
    // A second call returns the same pointer, so every slot here works on the one shared home
    // window.
    QCOMPARE(WinSplash::Shared(), w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallowby"));
    QCOMPARE(w->Content()->size(), QSize(291, 361));
    QVERIFY(w->menuBar() != nullptr);
    QVERIFY(w->acceptDrops());
    // Expect pairs each button with its caption and place, so one loop checks all four buttons
    // alike.
    struct Expect {
      PictureButton* b;
      QString caption;
      QRect place;
    };
    // The buttons form two columns at x 8 and 151, each 132 wide, ending at 140 and 283. They form
    // two rows at y 8 and 168, each 150 high, ending at 158 and 318. All of this is inside the 291
    // x 361 content area.
    const Expect buttons[] = {{w->PictureButton2, "One File", QRect(8, 8, 132, 150)},
                              {w->PictureButton3, "Multiple Files", QRect(151, 8, 132, 150)},
                              {w->bbList, "File List", QRect(151, 168, 132, 150)},
                              {w->PictureButton4, "Clipboard", QRect(8, 168, 132, 150)}};
    for (const Expect& e : buttons) {
      QCOMPARE(e.b->Text, e.caption);
      QCOMPARE(e.b->geometry(), e.place);
      QVERIFY(!e.b->Pic.isNull());  // found beside the program
      QVERIFY(e.b->isEnabled());
    }
    QCOMPARE(w->PictureButton2->toolTip(), QStringLiteral("Convert one file."));
    QCOMPARE(w->PictureButton3->toolTip(),
             QStringLiteral("Convert many text files, or use commands in the \"Tools\" menu, such as \"Verify "
                            "Unicode\".\n\nWon't overwrite your original files."));
    QCOMPARE(w->bbList->toolTip(),
             QStringLiteral("Need to work on a list of files stored in a text file? This button is for you!"));
    QCOMPARE(w->PictureButton4->toolTip(), QStringLiteral("Convert text in the clipboard."));
  }

  void TheFourPictures() {
    // Every picture must fit within 132 x 130, which is inside the 132 x 150 place of a button.
    for (const QImage& p : {WinSplash::PicDoc(), WinSplash::pic__document_open(), WinSplash::pic_FileList(),
                            WinSplash::pic_user_desktop()}) {
      QVERIFY(!p.isNull());
      QVERIFY(p.width() <= 132 && p.height() <= 130);
    }
  }

  void VersionCheckHooks() {
    App* app = App::Instance();
    WinSplash* w = WinSplash::Shared();
    // The ToolsUpgrades menu action is the setting the update checker reads: toggling it flips
    // CheckingIsEnabled with nothing else set.
    app->ToolsUpgrades()->setChecked(true);
    QVERIFY(w->UpdateChecker1->CheckingIsEnabled());
    app->ToolsUpgrades()->setChecked(false);
    QVERIFY(!w->UpdateChecker1->CheckingIsEnabled());
    // App::CheckedWeek is the store behind the checker's Get and SetPrefCheckedWeek, read one way
    // and written the other.
    app->CheckedWeek = 12;
    QCOMPARE(w->UpdateChecker1->GetPrefCheckedWeek(), 12);
    w->UpdateChecker1->SetPrefCheckedWeek(13);
    QCOMPARE(app->CheckedWeek, 13);
  }

  void ACancelledListDialogDoesNothing() {
    WinSplash* w = WinSplash::Shared();
    // When ChooseListFile returns std::nullopt, as a cancelled dialog does, the Feedback window
    // must stay hidden with no text.
    w->ChooseListFile = [] { return std::nullopt; };
    w->FileListButton();
    QVERIFY(!WinErrList::Shared()->isVisible());
    QVERIFY(WinErrList::Shared()->Text().isEmpty());
  }

  void AnEmptyListFileCannotBeRead() {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    WinSplash* w = WinSplash::Shared();
    // FileListButtonSub returns the message directly. FileListButton, below, must then show that
    // same text in the Feedback window for a list file of zero bytes.
    QCOMPARE(QString::fromStdString(w->FileListButtonSub(FolderItem(path.toStdString())).Bytes()),
             "Can't read file: " + path);
    w->ChooseListFile = [path] { return FolderItem(path.toStdString()); };
    w->FileListButton();
    QVERIFY(WinErrList::Shared()->isVisible());
    QCOMPARE(WinErrList::Shared()->Text().trimmed(), "Can't read file: " + path);
  }

  // Last: quitting ends every event loop of this process. Closing the home window closes every window,
  // hidden ones too, and quits.
  void ClosingTheHomeWindowQuits() {
    // QPointer becomes null once its object is deleted, so the later checks see the deletion
    // without touching freed memory.
    QPointer<WinSplash> w = WinSplash::Shared();
    QPointer<WinErrList> hidden = WinErrList::Shared();
    QVERIFY(!hidden->isVisible());
    w->close();
    QCoreApplication::processEvents();
    // processEvents does not run deferred deletions here, so posted DeferredDelete events are sent
    // explicitly; only then do both pointers read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(SpecialWindow::Quitting());
    QVERIFY(w.isNull());
    QVERIFY(hidden.isNull());
  }
};

TALLOWBY_QTEST_MAIN(HomeTest)
#include "home_test.moc"
