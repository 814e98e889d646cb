// Return and Escape in the settings window: while a pop-up list is open they choose a row or close the list
// and nothing else; with no list open they press OK and Cancel.

#include "SettingsSupport.h"

#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/WenlosHandyStuffQt.h"

using namespace settings_test;

namespace {

const String kASCII("Hello, world.\nSecond line.\n");

}  // namespace

class SettingsKeysTest : public QObject {
  Q_OBJECT

  TempFolder app_;

 private slots:
  void init() { RemoveHistory(); }

  void KeysInAnOpenListActOnTheListOnly_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");  // the row chosen in the list
    QTest::addColumn<int>("chooseKey");
    QTest::addColumn<int>("finalKey");
    // The name of the settings once the row is chosen, which OK hands back.
    QTest::addColumn<QString>("converter");
    const struct {
      const char* list;
      const char* row;
      const char* converter;
    } lists[] = {
        {"cbTo", "UTF-16-LE", "UTF-8 to UTF-16-LE"},
        {"cbFrom", "ISO Latin1 (ISO-8859-1)", "ISO Latin1 (ISO-8859-1) to UTF-8"},
        {"pmPre", "Quoted Printable", "Quoted Printable, No encoding conversion"},
        {"pmPost", "Prepend UTF BOM", "No encoding conversion, Prepend UTF BOM"},
        {"pmLines", "CR LF (Windows)", "No encoding conversion, CR LF (Windows)"},
        {"pmHistory", "UTF-8 to UTF-16, CR (Mac)", "UTF-8 to UTF-16, CR (Mac)"},
    };
    for (const auto& l : lists) {
      QTest::addRow("%s, then Return", l.list) << l.list << l.row << int(Qt::Key_Return) << int(Qt::Key_Return)
                                               << l.converter;
      QTest::addRow("%s, then Enter", l.list) << l.list << l.row << int(Qt::Key_Enter) << int(Qt::Key_Enter)
                                              << l.converter;
      QTest::addRow("%s, then Escape", l.list) << l.list << l.row << int(Qt::Key_Return) << int(Qt::Key_Escape)
                                               << l.converter;
    }
  }
  void KeysInAnOpenListActOnTheListOnly() {
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(int, chooseKey);
    QFETCH(int, finalKey);
    QFETCH(QString, converter);
    // The newest row opens the window (UTF-8 to UTF-8); the older one is there to be chosen.
    WriteHistory("UTF-8 to UTF-16, CR (Mac)\rUTF-8 to UTF-8\r");
    FreshWindow(app_);
    bool chose = false, escaped = false, chosenOpen = false, escapedOpen = false, ended = false;
    QString afterChoice, afterEscape;
    const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      auto* pm = w->findChild<QComboBox*>(list);
      chose = KeyInOpenList(pm, pm->findText(row), Qt::Key(chooseKey));
      chosenOpen = w->isVisible();
      afterChoice = w->Result ? ToQString(w->Result->Name()) : QString();
      // Escape in the list closes it, without choosing the row it stands on.
      escaped = chosenOpen && KeyInOpenList(pm, pm == w->pmHistory ? 1 : 0, Qt::Key_Escape);
      escapedOpen = w->isVisible();
      afterEscape = w->Result ? ToQString(w->Result->Name()) : QString();
      // No list open: the keys are OK and Cancel.
      if (escapedOpen) PressKey(pm, Qt::Key(finalKey));
      ended = !w->isVisible();
      return Click::None;
    });
    QVERIFY(a.seen && chose);
    QVERIFY2(chosenOpen, "the key that chose a row closed the window");
    QCOMPARE(afterChoice, converter);
    QVERIFY(escaped);
    QVERIFY2(escapedOpen, "the key that closed the list closed the window");
    QCOMPARE(afterEscape, afterChoice);
    QVERIFY(ended);
    if (finalKey == Qt::Key_Escape) {
      QVERIFY(!a.result);
    } else {
      QVERIFY(a.result);
      QCOMPARE(ToQString(a.result->Name()), converter);
    }
  }

  // Return and Escape reach the buttons from whichever control has the focus, the read-only preview too.
  void KeysFromEachControlWithNoListOpen_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    for (const char* control : {"efView", "cbFrom", "pmLines", "ckRoundTrip"}) {
      QTest::addRow("%s, Return", control) << control << int(Qt::Key_Return);
      QTest::addRow("%s, Escape", control) << control << int(Qt::Key_Escape);
    }
  }
  void KeysFromEachControlWithNoListOpen() {
    QFETCH(QString, control);
    QFETCH(int, key);
    FreshWindow(app_);
    bool ended = false;
    const Answer a = Ask(nullptr, kASCII, false, "", [&](WinSettings* w) {
      auto* c = w->findChild<QWidget*>(control);
      c->setFocus();
      PressKey(c, Qt::Key(key));
      ended = !w->isVisible();
      return Click::None;
    });
    QVERIFY(ended);
    QCOMPARE(bool(a.result), key == Qt::Key_Return);
  }

  // Return does nothing while OK is disabled: the settings cannot convert the text.
  void ReturnWithOKDisabledKeepsTheWindow() {
    FreshWindow(app_);
    bool okEnabled = true, open = false;
    Ask(nullptr, String("odd"), false, "", [&](WinSettings* w) {
      w->cbFrom->setCurrentIndex(w->cbFrom->findText("UTF-16"));
      okEnabled = w->pbOK->isEnabled();
      PressKey(w->cbFrom, Qt::Key_Return);
      open = w->isVisible();
      return Click::Cancel;
    });
    QVERIFY(!okEnabled);
    QVERIFY(open);
  }
};

TALLOWBY_QTEST_MAIN(SettingsKeysTest)
#include "settings_keys_test.moc"
