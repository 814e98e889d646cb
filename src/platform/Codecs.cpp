#include "platform/String.h"

String DecodeBase64(const String& text) { return String(); }
String DecodeQuotedPrintable(const String& text) { return String(); }
