#include "helpers/WenlosHandyStuffQt.h"

#include <QClipboard>
#include <QGuiApplication>

namespace WenlosHandyStuff {

String Clipboard() { return ToString(QGuiApplication::clipboard()->text()); }

void ClipBoard(const String& text) { QGuiApplication::clipboard()->setText(ToQString(text)); }

}  // namespace WenlosHandyStuff

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString ToQString(const String& text) {
  if (text.Encoding() == Encodings::UTF8()) return ToQString(text.View());
  return ToQString(text.ToUTF8());
}

String ToString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return String::FromUTF8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}
