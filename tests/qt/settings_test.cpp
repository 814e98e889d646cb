// The conversion settings window: the offered encodings and both pop-ups, the history, the preview and its
// analyses, and the dialog as callers use it, with the modal run answered by the test.

#include "SettingsSupport.h"

#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/BlarghField.h"
#include "helpers/WenlosHandyStuffQt.h"
#include "settings/UpDownArrows.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

using namespace settings_test;

namespace {

const String kASCII("Hello, world.\nSecond line.\n");

int RowOf(const QComboBox* pm, const QString& text) { return Rows(pm).lastIndexOf(text); }

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

  TempFolder app_;

 private slots:
  void init() { RemoveHistory(); }

  // ---- Offered encodings ----

  void PopupRowsAreRegistryElements() {
    WinSettings* w = FreshWindow(app_);
    const int32_t last = BetterEncodingStuff::Count();
    QVERIFY(last > 50);
    QCOMPARE(w->cbFrom->count(), last + 1);
    for (int32_t i = 0; i <= last; ++i) {
      const BetterEncodingPtr e = BetterEncodingStuff::Item(i);
      QCOMPARE(Rows(w->cbFrom)[i], e ? ToQString(e->Name()) : QStringLiteral("-"));
      if (i < w->cbTo->count()) QCOMPARE(Rows(w->cbTo)[i], Rows(w->cbFrom)[i]);
    }
    QCOMPARE(Rows(w->cbFrom).mid(0, 6), QStringList({"UTF-8", "UTF-16", "UTF-16-LE", "UTF-32", "UTF-32-LE", "-"}));
    QCOMPARE(Rows(w->cbFrom).mid(last - 2), QStringList({"XML Entities", "-", "(Automatic)"}));
    QCOMPARE(Rows(w->cbTo).last(), QStringLiteral("XML Entities"));
    QCOMPARE(w->cbTo->count(), last - 1);
    // Filling the pop-ups selects nothing and writes nothing into Result.
    QCOMPARE(w->cbFrom->currentIndex(), -1);
    QCOMPARE(w->cbTo->currentIndex(), -1);
    QVERIFY(w->Result && !w->Result->pFrom && !w->Result->pTo);
    QCOMPARE(w->pmHistory->count(), 0);
  }

  void CustomEncodingsFromTheFolder() {
    TempFolder app;
    app.Folder("Encodings");
    app.Write("Encodings/a.enc", "&#x80;=&#x20AC;");
    app.Write("Encodings/b.enc", "x=y");
    app.Write("Encodings/file.Enc", "x=y");
    app.Write("Encodings/file.enc.txt", "x=y");
    app.Write("Encodings/file.x.enc", "x=y");
    app.Write("Encodings/broken.enc", "a=b\n\xC3(=x");
    BoxRecorder boxes;
    WinSettings* w = FreshWindow(app);
    const QStringList from = Rows(w->cbFrom);
    const int entities = from.indexOf("XML Entities");
    // Last item first: file.x, b, a (broken adds nothing, and reports itself).
    QCOMPARE(from.mid(entities), QStringList({"XML Entities", "-", "file.x", "b", "a", "-", "(Automatic)"}));
    QCOMPARE(Rows(w->cbTo).mid(entities), QStringList({"XML Entities", "-", "file.x", "b", "a"}));
    QCOMPARE(boxes.boxes.size(), size_t(1));
    // The entries convert: "a" maps 0x80 to the euro sign.
    BetterConverter c(BetterEncodingStuff::Get(String("a")), BetterEncodingStuff::UTF8());
    BetterConvResult r;
    r.Data = String(std::string("1\x80"));
    c.Convert(r);
    QCOMPARE(QString::fromStdString(r.Data.Bytes()), QString::fromUtf8("1\u20AC"));

    // A second window over the filled registry adds nothing and shows the same rows.
    const int32_t count = BetterEncodingStuff::Count();
    DeleteWindows();
    w = WinSettings::Shared();
    QCOMPARE(BetterEncodingStuff::Count(), count);
    QCOMPARE(Rows(w->cbFrom), from);
  }

  void CustomEncodingNamedLikeASeparatorStaysATarget() {
    TempFolder app;
    app.Folder("Encodings");
    app.Write("Encodings/-.enc", "x=y");
    WinSettings* w = FreshWindow(app);
    QCOMPARE(Rows(w->cbTo).mid(Rows(w->cbTo).indexOf("XML Entities")), QStringList({"XML Entities", "-", "-"}));
    QCOMPARE(w->cbTo->itemText(w->cbTo->count() - 1), QStringLiteral("-"));
    QCOMPARE(Rows(w->cbFrom).mid(Rows(w->cbFrom).size() - 2), QStringList({"-", "(Automatic)"}));
  }

  void EncodingsItemThatIsAFileAddsNothing() {
    TempFolder app;
    app.Write("Encodings", "not a folder");
    WinSettings* w = FreshWindow(app);
    QCOMPARE(Rows(w->cbFrom).mid(Rows(w->cbFrom).size() - 3), QStringList({"XML Entities", "-", "(Automatic)"}));
  }
};

TALLOWBY_QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
