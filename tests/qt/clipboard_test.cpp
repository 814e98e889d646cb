// The clipboard pair carries text of any encoding: it goes out by its tag and comes back as UTF-8.

#include "QtTestMain.h"

#include "helpers/WenlosHandyStuffQt.h"

#include <QClipboard>

namespace WHS = WenlosHandyStuff;

class ClipboardTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs raw bytes, a key into the encoding map of RoundTrip, and the exact text Qt must
  // read from the system clipboard.
  void RoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80")
                           << "UTF-8" << QStringLiteral("Grüße 日本 😀");
    // The length argument is needed for any row whose bytes hold a zero byte, since the
    // one-argument QByteArray constructor stops at the first zero; the emoji takes two UTF-16
    // units here.
    QTest::addRow("UTF-16LE") << QByteArray("\xE4\x00\x3D\xD8\x00\xDE", 6) << "UTF-16LE" << QStringLiteral("ä😀");
    QTest::addRow("UTF-32BE") << QByteArray("\x00\x00\x04\x16\x00\x01\xF6\x00", 8) << "UTF-32BE"
                              << QStringLiteral("Ж😀");
    QTest::addRow("ISO Latin 1") << QByteArray("caf\xE9 \xBF") << "ISO-8859-1" << QStringLiteral("café ¿");
    QTest::addRow("KOI8-R") << QByteArray("\xF0\xD2\xC9\xD7\xC5\xD4") << "KOI8-R" << QStringLiteral("Привет");
    QTest::addRow("Mac Roman") << QByteArray("\x8E\xA5") << "MacRoman" << QStringLiteral("é•");
    // Empty bytes still count as a successful put, and they read back as an empty QString.
    QTest::addRow("empty") << QByteArray() << "UTF-8" << QString();
    // The mark is text like any other character.
    QTest::addRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBFok") << "UTF-8" << QStringLiteral("\uFEFFok");
    QTest::addRow("UTF-16LE with its mark") << QByteArray("\xFF\xFEo\0k\0", 6) << "UTF-16LE"
                                            << QStringLiteral("\uFEFFok");
    // The key "none" maps to a null encoding, so the String has no tag; untagged bytes that read
    // as UTF-8 still go out as that text.
    QTest::addRow("untagged UTF-8") << QByteArray("\xC3\xA9") << "none" << QStringLiteral("\u00E9");
  }
  void RoundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    // Maps row names to encodings; "none" gives nullptr. at() throws on an unknown key, so every
    // encoding named in the data rows must appear here.
    const std::map<QString, const TextEncoding*> encodings = {
        {"UTF-8", Encodings::UTF8()},          {"UTF-16LE", Encodings::UTF16LE()},
        {"UTF-32BE", Encodings::UTF32BE()},    {"ISO-8859-1", Encodings::ISOLatin1()},
        {"KOI8-R", Encodings::KOI8_R()},       {"MacRoman", Encodings::MacRoman()}, {"none", nullptr}};
    const String out(bytes.toStdString(), encodings.at(encoding));
    QVERIFY(WHS::ClipBoard(out));
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    const String back = WHS::Clipboard();
    // Whatever tag the text went out with, the read-back String is always tagged UTF-8, and its
    // bytes equal the expected text's UTF-8 form.
    QCOMPARE(back.Encoding(), Encodings::UTF8());
    QCOMPARE(QByteArray::fromStdString(back.Bytes()), text.toUtf8());
  }

  // Bytes that do not read as the text they are never reach the clipboard: it keeps what it had.
  void RefusesBytesThatAreNotTheirText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    // The key "none" again means no tag, and these bytes do not read as UTF-8, so they are refused
    // rather than passed on.
    QTest::addRow("untagged, not UTF-8 (a custom encoding's)") << QByteArray("1 \x80") << "none";
    QTest::addRow("broken UTF-8") << QByteArray("a\xC3(") << "UTF-8";
    QTest::addRow("UTF-8 surrogate") << QByteArray("\xED\xA0\x80") << "UTF-8";
    QTest::addRow("UTF-16LE unpaired surrogate") << QByteArray("a\0\x3D\xD8", 4) << "UTF-16LE";
    // Three bytes cannot make whole 16-bit units, so the odd length is refused rather than padded
    // or cut.
    QTest::addRow("UTF-16LE cut unit") << QByteArray("a\0b", 3) << "UTF-16LE";
    QTest::addRow("UTF-32BE above U+10FFFF") << QByteArray("\x00\x11\x00\x00", 4) << "UTF-32BE";
  }
  void RefusesBytesThatAreNotTheirText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    const std::map<QString, const TextEncoding*> encodings = {{"UTF-8", Encodings::UTF8()},
                                                              {"UTF-16LE", Encodings::UTF16LE()},
                                                              {"UTF-32BE", Encodings::UTF32BE()},
                                                              {"none", nullptr}};
    // The clipboard is set first, so a refused put shows as this text left untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QVERIFY(!WHS::ClipBoard(String(bytes.toStdString(), encodings.at(encoding))));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  }

  void ReadsWhatOthersPut() {
    QGuiApplication::clipboard()->setText(QStringLiteral("Ελληνικά\r\nline"));
    // Text placed by Qt, as another program would place it, comes back as UTF-8 bytes with its CR
    // LF kept as it is.
    QCOMPARE(WHS::Clipboard().Bytes(), std::string("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\r\nline"));
  }
};

TALLOWBY_QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
