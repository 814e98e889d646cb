// The list file of the File List action: its lines resolved from the home folder, its messages.

#include "QtTestMain.h"

#include "app/FileList.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

void Touch(const QString& path) {
  QFile f(path);
  // QVERIFY in a void helper returns from the helper on failure, so the write is skipped if the
  // file cannot be opened.
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("x");
}

}  // namespace

class FileListTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath("Documents"));
    Touch(home.filePath("Documents/a.txt"));
    Touch(home.filePath("b.txt"));
    // The file name holds a blank, so Resolve's handling of blanks in a line can be checked
    // against it.
    Touch(home.filePath("with blank .txt"));
  }

  void Lines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("withHome");
    QTest::addColumn<QString>("path");  // relative to the home folder; "-" for nothing
    QTest::addRow("relative") << QByteArray("Documents/a.txt") << true << "Documents/a.txt";
    QTest::addRow("home-relative") << QByteArray("~/b.txt") << true << "b.txt";
    QTest::addRow("file URL") << QByteArray("file://~/b.txt") << true << "b.txt";
    QTest::addRow("relative without a home") << QByteArray("Documents/a.txt") << false << "-";
    // With no home, "~/" yields nothing instead of falling back to the root folder.
    QTest::addRow("~/ without a home is not the root") << QByteArray("~/b.txt") << false << "-";
    QTest::addRow("~/ alone without a home") << QByteArray("~/") << false << "-";
  }
  void Lines() {
    QFETCH(QByteArray, line);
    QFETCH(bool, withHome);
    QFETCH(QString, path);
    const std::optional<FolderItem> h =
        withHome ? std::optional<FolderItem>(FolderItem(home.path().toStdString())) : std::nullopt;
    const std::optional<FolderItem> item = FileList::LinePath(line.toStdString(), h);
    if (path == "-") {
      QVERIFY(!item.has_value());
    } else {
      QVERIFY(item.has_value());
      QCOMPARE(QString::fromStdString(item->Path()), home.filePath(path));
    }
  }

  void AbsoluteLinesNeedNoHome() {
    const std::string abs = home.filePath("b.txt").toStdString();
    QCOMPARE(FileList::LinePath(abs, std::nullopt)->Path(), abs);
    QCOMPARE(FileList::LinePath("file://" + abs, std::nullopt)->Path(), abs);
  }

  // The working directory is neither read nor changed.
  void ResolveKeepsOrderAndReportsMissingLines() {
    // The working directory is saved so the test can show at the end that Resolve did not change
    // it.
    const std::string cwd = WenlosHandyStuff::CurrPath();
    const FolderItem h(home.path().toStdString());
    const std::string abs = home.filePath("b.txt").toStdString();
    // Lone CR, CR LF and LF all end lines, and empty lines are skipped silently; the trailing
    // blank after "with blank .txt" is kept, so that line names no file.
    const Quibbet contents("Documents/a.txt\r\n\nmissing.txt\n" + abs + "\rwith blank .txt \n\n");
    const FileList::Result r = FileList::Resolve(contents, h);
    QCOMPARE(r.items.size(), size_t(2));
    QCOMPARE(QString::fromStdString(r.items[0].Path()), home.filePath("Documents/a.txt"));
    QCOMPARE(r.items[1].Path(), abs);
    // Each missing line becomes one message, quoting the line as written, trailing blank included.
    QCOMPARE(r.messages, (std::vector<std::string>{"missing.txt: Can't find this file.",
                                                    "with blank .txt : Can't find this file."}));
    QCOMPARE(WenlosHandyStuff::CurrPath(), cwd);
  }

  void OnlyEmptyLinesGiveNothing() {
    // Lines that are all empty, with LF or CR LF endings, give neither items nor messages.
    const FileList::Result r = FileList::Resolve(Quibbet("\n\r\n\n"), FolderItem(home.path().toStdString()));
    QVERIFY(r.items.empty());
    QVERIFY(r.messages.empty());
  }

 private:
  QTemporaryDir home;
};

TALLOWBY_QTEST_MAIN(FileListTest)
#include "filelist_test.moc"
