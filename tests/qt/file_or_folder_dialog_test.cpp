// The open dialog of "Add File" and "One File": a file of any kind or a folder can be chosen, and the
// list still opens a folder on a double-click or Return.

#include "QtTestMain.h"

#include "../platform/support/TempFolder.h"
#include "FileDialogSupport.h"

#include <QDir>

using namespace file_dialog_test;

// Each case gets a new temporary folder holding a folder "sub" with in.txt inside it and a file
// photo.jpg.
class FileOrFolderDialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempFolder> tmp_;
  // Gives the full path of an entry in the current temporary folder, used as the expected dialog
  // result.
  QString Path(const char* name) const { return QString::fromStdString(*tmp_ / name); }

 private slots:
  void init() {
    tmp_ = std::make_unique<TempFolder>();
    tmp_->Folder("sub");
    tmp_->Write("sub/in.txt", "x");
    tmp_->Write("photo.jpg", "x");
  }
  void cleanup() { tmp_.reset(); }

  void OpenChoosesTheSelectedEntry_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("folder") << QStringLiteral("sub");
    QTest::newRow("file of any kind") << QStringLiteral("photo.jpg");
  }
  void OpenChoosesTheSelectedEntry() {
    QFETCH(QString, entry);
    DialogStuff::FileOrFolderDialog d;
    d.show();
    // Selecting either a folder or a file of any kind enables Open, and clicking it accepts the
    // dialog with exactly that one path.
    QVERIFY(ClickEntry(&d, QString::fromStdString(tmp_->Path()), entry));
    QVERIFY(OpenButton(&d)->isEnabled());
    OpenButton(&d)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());
    QCOMPARE(d.selectedFiles(), QStringList{Path(entry.toUtf8().constData())});
  }

  // Entering a folder is still the list's business: the dialog stays, showing the folder.
  void DoubleClickAndReturnEnterAFolder() {
    DialogStuff::FileOrFolderDialog d;
    d.show();
    QVERIFY(ClickEntry(&d, QString::fromStdString(tmp_->Path()), "sub"));
    QListView* list = ListOf(&d);
    // Return on a selected folder enters it instead of accepting, so the dialog stays open.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(d.isVisible());
    // Both sides go through canonicalPath, so symbolic links in the temporary path cannot make the
    // same folder compare unequal.
    QCOMPARE(QDir(d.directory()).canonicalPath(), QDir(Path("sub")).canonicalPath());

    // ClickEntry is given the parent folder again, so "sub" is listed and selected for the
    // double-click.
    QVERIFY(ClickEntry(&d, QString::fromStdString(tmp_->Path()), "sub"));
    const QModelIndex sub = EntryIndex(&d, "sub");
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(sub).center());
    QVERIFY(d.isVisible());
    QCOMPARE(QDir(d.directory()).canonicalPath(), QDir(Path("sub")).canonicalPath());
    QVERIFY(EntryIndex(&d, "in.txt").isValid());
  }

  void TheModalRunGivesThePathOrNothing() {
    bool shown = false;
    // The answer is set up before the modal call; it picks "sub" and sets shown once the dialog
    // appears.
    AnswerFileOrFolder(QString::fromStdString(tmp_->Path()), "sub", &shown);
    QCOMPARE(DialogStuff::GetOpenFileOrFolder(nullptr), Path("sub"));
    QVERIFY(shown);
    // An empty entry answers with nothing, and the modal call then returns an empty QString.
    AnswerFileOrFolder(QString::fromStdString(tmp_->Path()), QString(), &shown);
    QCOMPARE(DialogStuff::GetOpenFileOrFolder(nullptr), QString());
    QVERIFY(shown);
  }
};

TALLOWBY_QTEST_MAIN(FileOrFolderDialogTest)
#include "file_or_folder_dialog_test.moc"
