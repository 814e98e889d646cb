/*
 * Forwards the question as UTF-8 to the current reporter's OK/Cancel box.
 */
#include "helpers/DialogStuff.h"

#include "platform/Reporter.h"

namespace DialogStuff {

bool AskYesNo(const String& question) { return CurrentReporter().AskOKCancel(question.ToUTF8()); }

}  // namespace DialogStuff
