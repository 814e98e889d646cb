#include "platform/HzShifts.h"

void MendHzShifts(std::string& hz) {
  // A text starts in ASCII mode, so a shift to ASCII in front of it changes nothing.
  if (hz.compare(0, 2, "~}") == 0) hz.erase(0, 2);
  bool gb = false;
  size_t i = 0;
  const size_t n = hz.size();
  while (i < n) {
    if (!gb) {
      // "~{" shifts to GB 2312; "~~", "~}" and "~" before a line break leave ASCII mode as it is.
      if (hz[i] == '~' && i + 1 < n) {
        gb = hz[i + 1] == '{';
        i += 2;
      } else {
        ++i;
      }
    } else {
      // GB 2312 comes in pairs of bytes, and none starts with "~" but the shift back.
      if (hz.compare(i, 2, "~}") == 0) gb = false;
      i += 2;
    }
  }
  if (gb) hz += "~}";
}
