// The home window's File List with a list file whose lines do not fit in memory: the Feedback window tells
// it with the list's path and the reason, no batch window opens for it, and the next list is read as ever.

#include "QtTestMain.h"

#include "../platform/support/AddressLimit.h"
#include "../platform/support/TempFolder.h"
#include "app/WinSplash.h"
#include "batch/WinFiles.h"
#include "helpers/WinErrList.h"
#include "helpers/WindowList.h"
#include "platform/FolderItem.h"

#include <string>

namespace {

int VisibleBatchWindows() {
  int n = 0;
  for (QWidget* w : WindowList::FrontToBack()) {
    if (qobject_cast<WinFiles*>(w) != nullptr && w->isVisible()) ++n;
  }
  return n;
}

}  // namespace

class HomeFileListMemoryTest : public QObject {
  Q_OBJECT

  TempFolder home_;

 private slots:
  void initTestCase() {
    SpecialFolder::OverrideHome(home_.Path());
    home_.Write("b.txt", "beta\n");
  }

  // 20 MB of lines that name nothing (a NUL byte first: no look at the disk) need more than 400 MB as
  // messages.
  void AListTooLargeForMemoryIsToldAndTheNextOneIsRead() {
    if (!kAddressLimitWorks) QSKIP("the address sanitizer takes no address-space limit");
    std::string lines;
    while (lines.size() < (size_t{20} << 20)) lines += std::string("\0\n", 2);
    const std::string large = home_.Write("large.txt", lines);
    lines = std::string();
    const std::string small = home_.Write("small.txt", "b.txt\nmissing.txt\n");
    WinSplash* w = WinSplash::Shared();
    const ChildRun run = RunUnderAddressLimit(size_t{400} << 20, [&] {
      BoxRecorder rec;
      w->ChooseListFile = [large] { return FolderItem(large); };
      w->FileListButton();
      std::string out = std::to_string(WinErrList::Shared()->isVisible()) + "|" +
                        WinErrList::Shared()->Text().trimmed().toStdString() + "|" +
                        std::to_string(VisibleBatchWindows()) + "|" + std::to_string(rec.boxes.size());
      w->ChooseListFile = [small] { return FolderItem(small); };
      w->FileListButton();
      out += "|" + WinErrList::Shared()->Text().trimmed().toStdString() + "|" +
             std::to_string(WinFiles::Shared()->Files().Count()) + "|" + std::to_string(rec.boxes.size());
      return out;
    });
    QVERIFY2(run.exited, qPrintable(QString("the child died of signal %1").arg(run.signal)));
    QVERIFY2(run.code != kNoLimit, "no address-space limit could be set");
    QVERIFY2(run.code == 0, run.out.c_str());
    QCOMPARE(QString::fromStdString(run.out),
             QString::fromStdString("1|Can't read file: " + large + "\nThere is not enough memory to read it.|0|0|" +
                                    "missing.txt: Can't find this file.|1|0"));
  }
};

TALLOWBY_QTEST_MAIN(HomeFileListMemoryTest)
#include "home_file_list_memory_test.moc"
