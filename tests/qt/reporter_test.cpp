// Message boxes and questions as the user sees them: exact texts, icons, buttons, plain text, beeps.

#include "QtTestMain.h"

#include "helpers/DialogStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

#include <functional>

// Declaring std::function<void()> as a metatype lets it serve as a QTest data column.
Q_DECLARE_METATYPE(std::function<void()>)

namespace WHS = WenlosHandyStuff;

namespace {
QString Lines(int n) {
  QStringList lines;
  for (int i = 1; i <= n; ++i) lines << QStringLiteral("line %1").arg(i);
  return lines.join('\n');
}
// toStdString encodes as UTF-8, the form the reporter functions receive.
std::string Utf8(const QString& s) { return s.toStdString(); }
}  // namespace

class ReporterTest : public QObject {
  Q_OBJECT

 private slots:
  void NoteBoxes_data() {
    QTest::addColumn<std::function<void()>>("call");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");

    QTest::addRow("BeepBox") << std::function<void()>([] { WHS::BeepBox("Done: 3 files."); })
                             << QStringLiteral("Done: 3 files.") << 1;
    // Markup and entities must reach the box literally, since every box is checked for
    // Qt::PlainText.
    QTest::addRow("BeepBox of markup shows the markup")
        << std::function<void()>([] { WHS::BeepBox("<b>bold</b> &amp; <img src=x>"); })
        << QStringLiteral("<b>bold</b> &amp; <img src=x>") << 1;
    QTest::addRow("BeepBox of non-ASCII") << std::function<void()>([] { WHS::BeepBox("Grüße, 日本語 😀"); })
                                          << QStringLiteral("Grüße, 日本語 😀") << 1;
    QTest::addRow("ErrorBox") << std::function<void()>([] { WHS::ErrorBox(String("no encoding")); })
                              << QStringLiteral("Internal Error:\n\nno encoding") << 1;
    // A failed Assert shows the same "Internal Error:" text as ErrorBox but beeps twice.
    QTest::addRow("failed Assert beeps twice")
        << std::function<void()>([] { WHS::Assert(false, String("bad index")); })
        << QStringLiteral("Internal Error:\n\nbad index") << 2;
    // An empty String counts as a failed Assert.
    QTest::addRow("Assert of an empty value")
        << std::function<void()>([] { WHS::Assert(String(""), String("no name")); })
        << QStringLiteral("Internal Error:\n\nno name") << 2;
    // A 32-line message is cut to its first 31 lines, with "..." appended to the 31st.
    QTest::addRow("32 lines show 31 and dots")
        << std::function<void()>([] { WHS::BeepBox(Utf8(Lines(32))); }) << Lines(31) + QStringLiteral("...") << 1;
    // An empty message still shows one box with one beep.
    QTest::addRow("empty message") << std::function<void()>([] { WHS::BeepBox(""); }) << QString() << 1;
  }
  void NoteBoxes() {
    QFETCH(std::function<void()>, call);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    // The recorder must exist before the call, so the box and beeps are captured instead of shown.
    BoxRecorder rec;
    call();
    QCOMPARE(rec.boxes.size(), size_t{1});
    const ShownBox& box = rec.boxes[0];
    QCOMPARE(box.text, shown);
    QCOMPARE(box.format, Qt::PlainText);
    QCOMPARE(box.title, QString());
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(rec.beeps, beeps);
  }

  void PassingAssertsShowNothing() {
    BoxRecorder rec;
    WHS::Assert(true, String("never"));
    WHS::Assert(String("value"), String("never"));
    QCOMPARE(rec.boxes.size(), size_t{0});
    QCOMPARE(rec.beeps, 0);
  }

  void Questions_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("beeps");
    QTest::addColumn<bool>("trimmed");
    // answer is what the recorder clicks, yes is the expected return, beeps selects Ask over
    // AskYesNo, and trimmed expects the 31-line cut.
    QTest::addRow("Ask, OK") << int(QMessageBox::Ok) << true << true << true;
    QTest::addRow("Ask, Cancel") << int(QMessageBox::Cancel) << false << true << true;
    QTest::addRow("AskYesNo, OK") << int(QMessageBox::Ok) << true << false << false;
    // Closing a box counts as Cancel, so it returns false.
    QTest::addRow("AskYesNo, closed") << int(QMessageBox::Cancel) << false << false << false;
  }
  void Questions() {
    QFETCH(int, answer);
    QFETCH(bool, yes);
    QFETCH(bool, beeps);
    QFETCH(bool, trimmed);
    BoxRecorder rec;
    rec.answer = static_cast<QMessageBox::StandardButton>(answer);
    // Forty lines exceed the 31-line limit, which shows whether the question was trimmed.
    const String question = String::FromUTF8(Utf8(Lines(40)));
    // Ask beeps and trims; AskYesNo shows the question whole and quietly.
    const bool got = beeps ? WHS::Ask(question) : DialogStuff::AskYesNo(question);
    QCOMPARE(got, yes);
    QCOMPARE(rec.boxes.size(), size_t{1});
    QCOMPARE(rec.boxes[0].text, trimmed ? Lines(31) + QStringLiteral("...") : Lines(40));
    QCOMPARE(rec.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(rec.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(rec.boxes[0].format, Qt::PlainText);
    QCOMPARE(rec.boxes[0].title, QString());
    QCOMPARE(rec.beeps, beeps ? 1 : 0);
  }

  // The real box, not the recorder: Escape is Cancel, Return is OK.
  void RealBoxAnswers() {
    ReporterQt reporter;
    // ScopedReporter installs the real reporter for this scope, so AskYesNo shows an actual
    // QMessageBox.
    ScopedReporter installed(reporter);
    for (const auto& [key, expected] : {std::pair{Qt::Key_Escape, false}, std::pair{Qt::Key_Return, true}}) {
      // The zero-delay timer fires inside AskYesNo's modal loop, when the box is the active modal
      // widget. key is copied in because the lambda runs later.
      QTimer::singleShot(0, [key = key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QTest::keyClick(box, key);
      });
      // Escape answers false and Return answers true.
      QCOMPARE(DialogStuff::AskYesNo(String("Download the new version?")), expected);
    }
  }
};

TALLOWBY_QTEST_MAIN(ReporterTest)
#include "reporter_test.moc"
