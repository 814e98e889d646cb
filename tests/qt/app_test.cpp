// The application object: product values, addresses, the version number, VisWindow and the preferences.

#include "QtTestMain.h"

#include "helpers/SpecialWindow.h"
#include "helpers/WinErrList.h"
#include "platform/FolderItem.h"
#include "xml/TinyPrefs.h"

namespace {

class Plain : public SpecialWindow {
 public:
  // Plain is the smallest SpecialWindow the tests need: the constructor's flag decides whether its
  // document frame gets a close box, so the VisWindow test can stack windows with and without one.
  explicit Plain(bool closeBox = true) : closeBox_(closeBox) {}

 protected:
  // Layout gives every Plain the same 120 by 80 content, so the windows differ only in their close
  // box.
  void Layout() override {
    SetContentSize(120, 80);
    SetFrame(Frame::Document, closeBox_, false, false);
  }

 private:
  bool closeBox_;
};

}  // namespace

class AppTest : public QObject {
  Q_OBJECT

 private slots:
  // cleanup runs after every test function, so windows made by one test never count in a later
  // VisWindow check.
  void cleanup() { DeleteWindows(); }

  void ProductValues() {
    App* app = App::Instance();
    QCOMPARE(app->ProductName(), QStringLiteral("Tallowby"));
    QCOMPARE(app->ProductWebDirectory(), QStringLiteral("tallowby"));
    QCOMPARE(app->CheckedWeek, 0);
    QVERIFY(app->ProductVersion() > 0);
  }

  // Both addresses stay under the reserved domain; the download page ends in its question mark.
  void Addresses() {
    App* app = App::Instance();
    QCOMPARE(app->DownloadAddress().toString(), QStringLiteral("https://www.example.invalid/tallowby/index.html?"));
    QCOMPARE(app->SupportMailURL().toString(), QStringLiteral("mailto:support@example.invalid"));
    QUrl opened;
    // OpenURL is swapped for a recorder that reports success, so ProductDownload opens nothing and
    // the test reads back the exact address it was handed.
    app->OpenURL = [&opened](const QUrl& url) { opened = url; return true; };
    app->ProductDownload();
    QCOMPARE(opened, app->DownloadAddress());
  }

  // Rows trace VersionNumber: it reads one leading decimal number, for example "1.2.3" stops at
  // the second dot (1.2), "1,5" stops at the comma (1.0), and "v1" or an empty text has no leading
  // digit and gives 0.
  void VersionNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addRow("plain") << "2" << 2.0;
    QTest::addRow("one dot") << "1.5" << 1.5;
    QTest::addRow("two dots read up to the second") << "1.2.3" << 1.2;
    QTest::addRow("trailing text") << "3.25beta" << 3.25;
    QTest::addRow("leading blank") << " 4.1" << 4.1;
    QTest::addRow("nothing") << "" << 0.0;
    QTest::addRow("no number") << "v1" << 0.0;
    QTest::addRow("decimal comma is not a point") << "1,5" << 1.0;
  }
  void VersionNumbers() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(VersionNumber(text), number);
  }

  // VisWindow looks only at the frontmost visible window: with no window it gives nullptr, and a
  // front window without a close box also gives nullptr, even though an older window behind it has
  // one.
  void VisWindowIsTheFrontVisibleWindowWithACloseBox() {
    App* app = App::Instance();
    QCOMPARE(app->VisWindow(), nullptr);

    auto* back = SpecialWindow::Make<Plain>();
    QCOMPARE(app->VisWindow(), back);

    auto* front = SpecialWindow::Make<Plain>(false);
    QCOMPARE(app->VisWindow(), nullptr);  // the front window has no close box

    auto* hidden = SpecialWindow::Make<Plain>();
    hidden->hide();
    front->hide();
    QCOMPARE(app->VisWindow(), back);  // hidden windows in front do not count

    front->show();
    // Raising and activating back while front is shown again puts back in front once more;
    // qWaitForWindowActive waits until the window system has done so before the check.
    back->raise();
    back->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(back));
    QCOMPARE(app->VisWindow(), back);
  }

  void MenuItemAccessors() {
    App* app = App::Instance();
    QCOMPARE(app->TallowbyMenu()->text(), QStringLiteral("Tallowby"));
    QCOMPARE(app->FileSupport()->text(), QStringLiteral("Get User Support..."));
    QCOMPARE(app->ToolsUpgrades()->text(), QStringLiteral("Detects Upgrades On Launch"));
    QCOMPARE(app->ToolsAboutTallowby()->text(), QStringLiteral("About"));
    QCOMPARE(app->FileClose()->text(), QStringLiteral("Close"));
  }

  // Test functions run in declaration order, so Prefs must still be null here: no earlier test may
  // call Event_Open.
  void OpenGivesThePreferencesStore() {
    App* app = App::Instance();
    QVERIFY(app->Prefs == nullptr);
    app->Event_Open();
    QVERIFY(app->Prefs != nullptr);
    // The two-argument ValueInt stores a value and the one-argument form reads it back.
    app->Prefs->ValueInt("apptest_value", 7);
    QCOMPARE(app->Prefs->ValueInt("apptest_value"), 7);
  }

  // A preferences file the store cannot understand is kept, and the feedback window says where.
  void DamagedPreferencesAreKeptAndNamed() {
    App* app = App::Instance();
    app->Prefs.reset();
    const std::string file = SpecialFolder::Preferences().Child("Tallowby.xml").Path();
    // An unclosed element that the store cannot parse.
    const QByteArray damaged("<winfiles_types>\n<![CDATA[txt;html]]>\n");
    {
      QFile f(QString::fromStdString(file));
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(f.write(damaged), damaged.size());
    }
    app->Event_Open();
    QVERIFY(app->Prefs != nullptr);
    WinErrList* feedback = WinErrList::Shared();
    QVERIFY(feedback->isVisible());
    // The damaged file is moved aside under its name with ".bad" appended, and its bytes stay
    // unchanged.
    QVERIFY(feedback->Text().contains(QString::fromStdString(file + ".bad")));
    QFile kept(QString::fromStdString(file + ".bad"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
  }
};

TALLOWBY_QTEST_MAIN(AppTest)
#include "app_test.moc"
