// The shift sequences of HZ text, mended where ICU's encoder misplaces them.
#pragma once

#include <string>

// ICU's HZ encoder opens a text that starts in ASCII with a needless "~}", which strict readers reject
// at byte 0, and leaves a text that ends in GB 2312 mode without its closing "~}". hz is a whole text
// as that encoder wrote it; afterwards it shifts exactly where the mode changes.
void MendHzShifts(std::string& hz);
