// The batch window's tools on a list whose first file does not fit in memory: that file is told in the
// Feedback window with its path and the reason, the files after it are worked on, and the window ends its
// progress bracket as after any run.

#include "QtTestMain.h"

#include "../platform/support/AddressLimit.h"
#include "../platform/support/TempFolder.h"
#include "batch/WinFiles.h"
#include "helpers/MenuHandlers.h"
#include "helpers/WinErrList.h"
#include "platform/FolderItem.h"

#include <QCheckBox>
#include <QProgressBar>

#include <string>

class BatchToolsMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void ATooLargeFileIsThatFilesFailureAndTheBracketEnds_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("failed");
    QTest::newRow("repair") << "ToolsRepairUTF8" << "Can't repair file: ";
    QTest::newRow("verify_xml") << "ToolsVerifyUnicodeXML" << "Can't check file: ";
    QTest::newRow("detect_xml") << "ToolsGuessXMLEncoding" << "Can't check file: ";
  }

  void ATooLargeFileIsThatFilesFailureAndTheBracketEnds() {
    if (!kAddressLimitWorks) QSKIP("the address sanitizer takes no address-space limit");
    QFETCH(QString, tool);
    QFETCH(QString, failed);
    TempFolder tmp;
    const bool repair = tool == "ToolsRepairUTF8";
    // Repair needs something to mend; the XML checks copy a text that declares no encoding. Larger than the
    // C library's largest threshold for mapping a block of its own, so every copy takes new address space.
    std::string bytes;
    while (bytes.size() < (size_t{64} << 20)) bytes += repair ? "caf\xC3\xA9 \x80 na\xC3\xAFve\n" : "<a>caf\xC3\xA9</a>\n";
    const std::string large = tmp.Write("large.txt", bytes);
    const std::string small = tmp.Write("small.txt", "caf\xE9\n");
    WinFiles* w = SpecialWindow::Make<WinFiles>();
    // Repair works from the last row up: the large file comes first in every tool.
    w->StartGetMultiFiles(repair ? std::vector<FolderItem>{FolderItem(small), FolderItem(large)}
                                 : std::vector<FolderItem>{FolderItem(large), FolderItem(small)});
    QCOMPARE(w->Files().Count(), int64_t{2});
    const ChildRun run = RunUnderAddressLimit(bytes.size() + bytes.size() / 8, [&] {
      BoxRecorder rec;
      MenuDispatch::Run(tool.toStdString().c_str(), w);
      return std::to_string(rec.boxes.size()) + "|" + std::to_string(WinErrList::Shared()->isVisible()) + "|" +
             std::to_string(w->ProgressBar1->isVisible()) + "|" + std::to_string(w->ckAllSubFolders->isVisible()) +
             "|" + std::to_string(w->Busy()) + "|" + WinErrList::Shared()->Text().toStdString();
    });
    QVERIFY2(run.exited, qPrintable(QString("the child died of signal %1").arg(run.signal)));
    QVERIFY2(run.code != kNoLimit, "no address-space limit could be set");
    QVERIFY2(run.code == 0, run.out.c_str());
    const std::string told = failed.toStdString() + large + "\nThere is not enough memory to check it.";
    QVERIFY2(run.out.rfind("0|1|0|1|0|" + told, 0) == 0, run.out.substr(0, 600).c_str());
    if (repair) {
      QCOMPARE(TempFolder::Read(tmp / "Tallowby_FixedUTF8/small.txt"), std::string("caf?\n"));
      QVERIFY(!TempFolder::Exists(tmp / "Tallowby_FixedUTF8/large.txt"));
    } else {
      QVERIFY2(run.out.find(small, told.size()) != std::string::npos, run.out.substr(0, 600).c_str());
    }
    w->close();
  }
};

TALLOWBY_QTEST_MAIN(BatchToolsMemoryTest)
#include "batch_tools_memory_test.moc"
