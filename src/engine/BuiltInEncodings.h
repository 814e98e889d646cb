// The encodings the program offers, in their fixed order with separators between the groups. The settings
// window adds them once per run, with the user's custom encodings between "XML Entities" and the
// automatic entry; tests of the engine add the same list without custom encodings.
#pragma once

namespace BetterEncodingStuff {

// The five UTF forms, the platform encodings in their groups (General, DOS, ISO, Mac, Windows), KOI8-R and
// the encodings given by base number, each group closed by a separator, then "XML Entities". Entries the
// platform cannot convert drop out; their separators stay.
void AddBuiltIn();
// The automatic-detection entry "(Automatic)".
void AddAutomatic();

}  // namespace BetterEncodingStuff
