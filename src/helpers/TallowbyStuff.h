// Product helpers without windows.
#pragma once

#include <cstdint>

#include "platform/String.h"

class Quibbet;

namespace TallowbyStuff {
// Adds the message to the feedback window (through the current Reporter).
void LogErrWin(const String& message);
// The 1-based position of the text's last space, CR or LF byte; 0 when it has none.
int64_t LastLineOrWord(const Quibbet& text);
// The bytes after the name's last dot; empty when there is none.
Quibbet Suffix(const Quibbet& name);
}  // namespace TallowbyStuff
