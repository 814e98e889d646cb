// A history file that is there but cannot be read: the window opens with an empty history, says once why,
// and leaves the file as it is at quit. No file at all is a first run, written at quit as ever.

#include "SettingsSupport.h"

#include "../platform/support/AddressLimit.h"
#include "helpers/SpecialWindow.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace settings_test;

namespace {

constexpr uid_t kNobody = 65534;

// While it lives, this thread opens files as nobody where the test runs as root (root reads a file of
// mode 0200 as any other); a test run by another user is refused such a file already.
class OpenAsNobody {
 public:
  OpenAsNobody() {
    if (::geteuid() != 0) return;
    ::setfsuid(kNobody);
    // setfsuid tells no failure: asked for an id it cannot take, it gives back the id it keeps.
    active_ = ::setfsuid(kNobody) == static_cast<int>(kNobody);
  }
  ~OpenAsNobody() {
    if (active_) ::setfsuid(0);
  }
  OpenAsNobody(const OpenAsNobody&) = delete;
  OpenAsNobody& operator=(const OpenAsNobody&) = delete;
  bool Works() const { return active_ || ::geteuid() != 0; }

 private:
  bool active_ = false;
};

const std::string kOld = "UTF-8 to UTF-16\rKOI8-R to UTF-8\rMac Roman to UTF-8\r";

// The boxes that name the history, as the user read them.
QStringList HistoryBoxes(const BoxRecorder& rec) {
  QStringList texts;
  for (const ShownBox& box : rec.boxes) {
    if (box.text.contains("history")) texts << box.text;
  }
  return texts;
}

QString Unreadable(const std::string& why) {
  return QString::fromStdString("The conversion history could not be read: " + HistoryPath() + "\n" + why +
                                "\nThe file is left as it is, without the conversions of this run.");
}

void ConfirmUTF32() {
  const Answer a = Ask(nullptr, String("text\n"), false, "", [](WinSettings* w) {
    w->pmPre->setCurrentIndex(0);
    w->cbTo->setCurrentIndex(w->cbTo->findText("UTF-32"));
    return Click::OK;
  });
  QVERIFY(a.result);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

class SettingsHistoryUnreadableTest : public QObject {
  Q_OBJECT

  TempFolder app_;

 private slots:
  void initTestCase() {
    // Nobody reaches the history's folder and the application folder, and is refused the file alone.
    for (const std::string& folder : {std::string(std::getenv("XDG_CONFIG_HOME")), SpecialFolder::Preferences().Path(),
                                      app_.Path()})
      QCOMPARE(::chmod(folder.c_str(), 0711), 0);
  }

  void AMissingHistoryIsAFirstRun() {
    RemoveHistory();
    BoxRecorder rec;
    WinSettings* w = FreshWindow(app_);
    QCOMPARE(w->pmHistory->count(), 0);
    ConfirmUTF32();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    QCOMPARE(TempFolder::Read(HistoryPath()), std::string("UTF-8 to UTF-32\r"));
    QCOMPARE(rec.boxes.size(), size_t{0});
  }

  // 30 MB of short rows do not fit in 400 MB as rows: the window still opens, says so, and saving it
  // leaves the file alone.
  void AHistoryTooLargeForMemoryIsToldAndLeftAsItIs() {
    if (!kAddressLimitWorks) QSKIP("the address sanitizer takes no address-space limit");
    std::string large;
    for (int i = 0; large.size() < (size_t{30} << 20); ++i) large += std::to_string(i) + '\r';
    WriteHistory(large);
    const ChildRun run = RunUnderAddressLimit(size_t{400} << 20, [&] {
      BoxRecorder rec;
      WinSettings* w = FreshWindow(app_);
      w->SaveHistory();
      return std::to_string(w->pmHistory->count()) + "|" + std::to_string(rec.beeps) + "|" +
             HistoryBoxes(rec).join("|").toStdString();
    });
    QVERIFY2(run.exited, qPrintable(QString("the child died of signal %1").arg(run.signal)));
    QVERIFY2(run.code != kNoLimit, "no address-space limit could be set");
    QVERIFY2(run.code == 0, run.out.c_str());
    QCOMPARE(QString::fromStdString(run.out), "0|1|" + Unreadable("There is not enough memory to read it."));
    QVERIFY(TempFolder::Read(HistoryPath()) == large);
  }

  // Last: the program quits. Before, the file became this run's one row.
  void AnUnreadableHistoryIsToldOnceAndLeftAsItIs() {
    WriteHistory(kOld);
    QCOMPARE(::chmod(HistoryPath().c_str(), 0200), 0);
    BoxRecorder rec;
    WinSettings* w = nullptr;
    {
      const OpenAsNobody nobody;
      if (!nobody.Works()) QSKIP("root could not open files as nobody, and reads a file of mode 0200");
      w = FreshWindow(app_);
    }
    QCOMPARE(HistoryBoxes(rec), QStringList{Unreadable("Permission denied")});
    QCOMPARE(rec.beeps, 1);
    QCOMPARE(w->pmHistory->count(), 0);
    // This run's conversions are offered all the same.
    ConfirmUTF32();
    QCOMPARE(Rows(w->pmHistory), QStringList{"UTF-8 to UTF-32"});
    QTimer::singleShot(0, [] { SpecialWindow::QuitProgram(); });
    qApp->exec();
    QCOMPARE(TempFolder::Read(HistoryPath()), kOld);
    QCOMPARE(ModeOf(HistoryPath()), mode_t{0200});
    QCOMPARE(HistoryBoxes(rec).size(), qsizetype{1});
  }
};

TALLOWBY_QTEST_MAIN(SettingsHistoryUnreadableTest)
#include "settings_history_unreadable_test.moc"
