/*
 * Joins the program's text type to Qt: clipboard reading and writing through QGuiApplication, and
 * conversion between tagged Strings and QStrings by way of UTF-8.
 */
#include "helpers/WenlosHandyStuffQt.h"

#include "helpers/WenlosHandyStuff.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>

namespace WenlosHandyStuff {

String Clipboard() { return ToString(QGuiApplication::clipboard()->text()); }

bool ClipBoard(const String& text) {
  const std::optional<String> utf8 = ClipboardText(text);
  // Nothing is written when the text fails the check, so the clipboard keeps what it had.
  if (!utf8) return false;
  // A leading U+FEFF is a character of the text (a byte-order mark the conversion wrote), kept as such.
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  QGuiApplication::clipboard()->setText(
      decode(QByteArrayView(utf8->View().data(), static_cast<qsizetype>(utf8->LenB()))));
  return true;
}

}  // namespace WenlosHandyStuff

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ToQString(const String& text) {
  // UTF-8 text is handed over as it is; text with any other tag is converted first.
  if (text.Encoding() == Encodings::UTF8()) return ToQString(text.View());
  return ToQString(text.ToUTF8());
}

String ToString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return String::FromUTF8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}
