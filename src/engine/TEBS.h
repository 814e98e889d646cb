// What all custom script encodings share: the XML-entity decoder and the comment marker of script lines.
#pragma once

#include "quibbet/MSR.h"
#include "quibbet/Quibbet.h"

namespace TEBS {

// Makes the shared entity decoder ready (it is also made on first use).
void Init();
// The entity decoder all scripts share: an empty table in XML-entity mode.
const MSR& Entities();
// The text with its XML entities decoded by Entities().
Quibbet DecodeEntities(const Quibbet& text);
// "//", the start of a comment in a script line.
const Quibbet& kComment();
// The line up to, not including, its first "//"; the line itself when it has none.
Quibbet StripComment(const Quibbet& line);

}  // namespace TEBS
