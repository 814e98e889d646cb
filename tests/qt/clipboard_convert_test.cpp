// The clipboard action's conversion: what goes back to the clipboard, and what never does.

#include "QtTestMain.h"

#include "app/ClipConvert.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/WenlosHandyStuffQt.h"

namespace {

std::shared_ptr<BetterConverter> Converter(BetterEncodingPtr from, BetterEncodingPtr to) {
  return std::make_shared<BetterConverter>(std::move(from), std::move(to));
}

}  // namespace

class ClipConvertTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    BetterEncodingStuff::Add(8, true);
    BetterEncodingStuff::Add(16, true);
  }

  void EmptyTextAsksNothing() {
    int asked = 0;
    const ClipConvert::Result r = ClipConvert::Run(String(""), [&](BetterEncodingPtr, const String&) {
      ++asked;
      return std::shared_ptr<BetterConverter>();
    });
    QCOMPARE(r.outcome, ClipConvert::Outcome::Empty);
    QCOMPARE(asked, 0);
  }

  // The settings window sees the text once, as UTF-8, with the registry's UTF-8 entry as the source.
  void CancelGivesNothingBack() {
    String seen;
    BetterEncodingPtr source;
    const ClipConvert::Result r = ClipConvert::Run(String("caf\xC3\xA9"), [&](BetterEncodingPtr enc, const String& t) {
      seen = t;
      source = enc;
      return std::shared_ptr<BetterConverter>();
    });
    QCOMPARE(r.outcome, ClipConvert::Outcome::Cancelled);
    QCOMPARE(seen.Bytes(), std::string("caf\xC3\xA9"));
    QVERIFY(source != nullptr);
    QCOMPARE(source->Name().Bytes(), std::string("UTF-8"));
  }

  void ConvertedTextIsTaggedWithTheTarget() {
    const BetterEncodingPtr utf16 = BetterEncodingStuff::Get(16, true);
    const ClipConvert::Result r = ClipConvert::Run(
        String("caf\xC3\xA9"), [&](BetterEncodingPtr enc, const String&) { return Converter(enc, utf16); });
    QCOMPARE(r.outcome, ClipConvert::Outcome::Converted);
    QCOMPARE(r.text.Bytes(), std::string("\0c\0a\0f\0\xE9", 8));
    // Read back by its tag, it is the same text.
    QCOMPARE(ToQString(r.text), QStringLiteral("caf\u00E9"));
  }

  // A failed conversion hands back no text (the clipboard keeps its own) and says why.
  void AFailureGivesTheMessageOnly() {
    const BetterEncodingPtr utf16 = BetterEncodingStuff::Get(16, true);
    const BetterEncodingPtr utf8 = BetterEncodingStuff::Get(8, true);
    const ClipConvert::Result r =
        ClipConvert::Run(String("abc"), [&](BetterEncodingPtr, const String&) { return Converter(utf16, utf8); });
    QCOMPARE(r.outcome, ClipConvert::Outcome::Failed);
    QVERIFY(!r.message.IsEmpty());
    QVERIFY(r.text.IsEmpty());
  }
};

TALLOWBY_QTEST_MAIN(ClipConvertTest)
#include "clipboard_convert_test.moc"
