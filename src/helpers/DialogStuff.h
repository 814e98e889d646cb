// Questions put to the user without trimming or beep.
#pragma once

#include "platform/String.h"

namespace DialogStuff {
// An OK/Cancel box with the question icon showing the question as it is; true for OK.
bool AskYesNo(const String& question);
}  // namespace DialogStuff
