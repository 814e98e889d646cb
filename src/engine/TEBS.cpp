#include "engine/TEBS.h"

namespace TEBS {

void Init() {}

Quibbet DecodeEntities(const Quibbet& text) { return text; }

const Quibbet& kComment() {
  static const Quibbet comment("//");
  return comment;
}

Quibbet StripComment(const Quibbet& line) {
  const int64_t at = line.InStr(1, kComment());
  return at ? line.Left(at - 1) : line;
}

}  // namespace TEBS
