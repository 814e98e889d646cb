/*
 * Small helpers: logging to the feedback window through the current reporter, and byte searches on
 * a Quibbet.
 */
#include "helpers/TallowbyStuff.h"

#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"

namespace TallowbyStuff {

void LogErrWin(const String& message) { CurrentReporter().LogProblem(message.ToUTF8()); }

int64_t LastLineOrWord(const Quibbet& text) {
  const uint8_t* b = text.Bytes();
  // Walks back from the end; the result is 1-based, so "ab c" gives 3.
  for (int64_t i = text.Length(); i >= 1; --i) {
    uint8_t c = b[i - 1];
    if (c == ' ' || c == '\r' || c == '\n') return i;
  }
  return 0;
}

Quibbet Suffix(const Quibbet& name) {
  int64_t dot = name.InRevByte('.');
  if (dot == 0) return Quibbet::Empty(name.UTF(), name.BigEndian());
  return name.Mid(dot + 1);
}

}  // namespace TallowbyStuff
