/*
 * Shares one entity decoder across all scripts, a static made on first use, and strips "//"
 * comments from script lines.
 */
#include "engine/TEBS.h"

namespace TEBS {

void Init() { Entities(); }

const MSR& Entities() {
  static const MSR entities(/*xmlEntity=*/true);
  return entities;
}

Quibbet DecodeEntities(const Quibbet& text) { return Entities().ReplaceAll(text); }

const Quibbet& kComment() {
  static const Quibbet comment("//");
  return comment;
}

Quibbet StripComment(const Quibbet& line) {
  const int64_t at = line.InStr(1, kComment());
  // InStr answers 0 when the marker is absent. A marker at 5 keeps the first 4 bytes.
  return at ? line.Left(at - 1) : line;
}

}  // namespace TEBS
