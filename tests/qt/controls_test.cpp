// The window base class, the push button, pop-up helpers and the file types.

#include "QtTestMain.h"

#include "helpers/FileTypes.h"
#include "helpers/InterfaceStuff.h"
#include "helpers/SpecialWindow.h"
#include "helpers/XButton.h"
#include "platform/FolderItem.h"

#include <QComboBox>
#include <QSignalSpy>

namespace {

// Notes the order in which its open events run; shows nothing.
class Noting : public SpecialWindow {
 public:
  // Names of the hooks in the order they ran; the test compares this list with the expected
  // sequence.
  QStringList events;
  XButton* pbGo = nullptr;
  QComboBox* pmKind = nullptr;

 protected:
  // SetVisibleOnOpen(false) keeps the window hidden after Make, which
  // OpenRunsAtCreationEvenWhenHidden checks.
  void Layout() override {
    events << "Layout";
    SetContentSize(100, 60);
    SetVisibleOnOpen(false);
  }
  // Both controls get an open handler by different routes: the XButton through its Open signal,
  // the combo box through OnControlOpen.
  void CreateControls() override {
    events << "CreateControls";
    pbGo = new XButton("Go");
    Place(pbGo, 5, 5, 60, 20, LockNone);
    connect(pbGo, &XButton::Open, this, [this] { events << "pbGo_Open"; });
    pmKind = new QComboBox();
    Place(pmKind, 5, 30, 60, 20, LockNone);
    OnControlOpen(pmKind, [this] { events << "pmKind_Open"; });
  }
  void Event_Open() override { events << "Event_Open"; }
};

// Overrides nothing, so it shows the defaults, such as being visible right after Make.
class Silent : public SpecialWindow {};

}  // namespace

class ControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void OpenRunsAtCreationEvenWhenHidden() {
    auto* w = SpecialWindow::Make<Noting>();
    QVERIFY(!w->isVisible());
    // Expected order: layout, then control creation, then each control's open handler in creation
    // order, and last the window's own Event_Open.
    QCOMPARE(w->events,
             QStringList({"Layout", "CreateControls", "pbGo_Open", "pmKind_Open", "Event_Open"}));
    // A second Open must not run the hooks again, so the list stays at five entries.
    w->Open();  // once only
    QCOMPARE(w->events.size(), 5);
    delete w;
  }

  void AWindowThatIgnoresOpenOpens() {
    auto* w = SpecialWindow::Make<Silent>();
    QVERIFY(w->isVisible());
    delete w;
  }

  void IsDirtyMarksTheWindowOnlyOnChange() {
    auto* w = SpecialWindow::Make<Silent>();
    w->setWindowTitle("Doc[*]");
    int changes = 0;
    struct Counter : QObject {
      int* n;
      explicit Counter(int* c) : n(c) {}
      bool eventFilter(QObject*, QEvent* e) override {
        // Qt sends ModifiedChange when setWindowModified changes the flag, so the count shows how
        // often SetIsDirty really changed it.
        if (e->type() == QEvent::ModifiedChange) ++*n;
        return false;
      }
    } counter(&changes);
    w->installEventFilter(&counter);
    QVERIFY(!w->IsDirty());
    // Clearing a flag that is already clear sends no event.
    w->SetIsDirty(false);
    QCOMPARE(changes, 0);
    w->SetIsDirty(true);
    QVERIFY(w->isWindowModified());
    // Setting true a second time adds nothing, so the count stays at one.
    w->SetIsDirty(true);
    QCOMPARE(changes, 1);
    w->SetIsDirty(false);
    QVERIFY(!w->isWindowModified());
    QCOMPARE(changes, 2);
    delete w;
  }

  void ProxyFile() {
    auto* w = SpecialWindow::Make<Silent>();
    QTemporaryDir dir;
    // The backslash is kept as part of the name; windowFilePath must come back with exactly this
    // path, backslash included.
    const std::string path = dir.path().toStdString() + "/back\\slash.txt";
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const FolderItem present(path);
    w->MacProxyFile(&present);
    QCOMPARE(w->windowFilePath(), QString::fromStdString(path));
    const FolderItem missing(path + ".gone");
    // A file that does not exist clears the proxy path, and so does nullptr below.
    w->MacProxyFile(&missing);
    QCOMPARE(w->windowFilePath(), QString());
    w->MacProxyFile(&present);
    w->MacProxyFile(nullptr);
    QCOMPARE(w->windowFilePath(), QString());
    // With these arguments LinuxShrinkText gives back the size unchanged.
    QCOMPARE(SpecialWindow::LinuxShrinkText(12, 0.5), 12);
    delete w;
  }

  void PopUpHelpers() {
    QComboBox popup;
    popup.addItems({"UTF-8", "Latin", "UTF-8"});
    // Matching ignores case, and with duplicates the last match wins: "utf-8" gives index 2, not
    // 0.
    QCOMPARE(InterfaceStuff::IndexOf(&popup, "utf-8"), 2);
    QCOMPARE(InterfaceStuff::IndexOf(&popup, "latin"), 1);
    QCOMPARE(InterfaceStuff::IndexOf(&popup, "KOI8-R"), -1);
    InterfaceStuff::SetText(&popup, "LATIN");
    QCOMPARE(popup.currentIndex(), 1);
    // An unknown name leaves no item chosen, which is index -1.
    InterfaceStuff::SetText(&popup, "missing");
    QCOMPARE(popup.currentIndex(), -1);

    popup.setCurrentIndex(2);
    QSignalSpy changed(&popup, &QComboBox::currentIndexChanged);
    // Index 2 is already current, so plain setCurrentIndex would emit nothing; StrongIndex still
    // emits currentIndexChanged with 2.
    InterfaceStuff::StrongIndex(&popup, 2);
    QCOMPARE(popup.currentIndex(), 2);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toInt(), 2);
  }

  // Each row agrees with (a - b) / 2 in integer division, which rounds toward zero: 5,2 gives 1
  // and 2,5 gives -1.
  void Mid_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("half");
    QTest::addRow("5 2") << 5 << 2 << 1;
    QTest::addRow("2 5") << 2 << 5 << -1;
    QTest::addRow("even") << 10 << 4 << 3;
    QTest::addRow("equal") << 7 << 7 << 0;
  }
  void Mid() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, half);
    QCOMPARE(InterfaceStuff::mid(a, b), half);
  }

  void FileTypesByName() {
    QCOMPARE(FileTypes::pTextPlain().Name, std::string("text/plain"));
    QCOMPARE(FileTypes::pTextPlain().Extensions, std::string(".ascii;.cpp;.text;.txt;.html;.htm;.xml;.pl;.c;.xhtml;.rtf"));
    QCOMPARE(FileTypes::pTextPlain().MacType, std::string("TEXT"));
    QCOMPARE(FileTypes::pTextPlain().MacCreator, std::string("????"));
    QCOMPARE(FileTypes::pSpecialFolder().MacType, std::string("fold"));
    QCOMPARE(FileTypes::pSpecialFolder().MacCreator, std::string("MACS"));
    // ByName finds a type by its full name only, so the partial name "text" gives nullptr.
    QCOMPARE(FileTypes::ByName("special/any"), &FileTypes::pSpecialAny());
    QCOMPARE(FileTypes::ByName("special/folder"), &FileTypes::pSpecialFolder());
    QCOMPARE(FileTypes::ByName("text"), nullptr);
  }
};

TALLOWBY_QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
