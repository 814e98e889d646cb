#pragma once
// The clipboard pair, and the crossing between the program's tagged text and Qt's strings: text becomes a
// QString only at a widget, converted by its tag.

#include "platform/String.h"

#include <QString>

namespace WenlosHandyStuff {

// The clipboard's text as UTF-8.
String Clipboard();
// Replaces the clipboard's text; the text is read by its tag, whatever its encoding. False, with the
// clipboard unchanged, when the text would not be what its bytes say (see ClipboardText).
bool ClipBoard(const String& text);

}  // namespace WenlosHandyStuff

QString ToQString(const String& text);
QString ToQString(std::string_view utf8);
String ToString(const QString& text);  // tagged UTF-8
