// Shared by every test of the engine folder: fills the registry of encodings with the built-in list,
// in the order and with the separators the settings window uses: the five UTF forms, the platform
// encodings in their groups, KOI8-R and the encodings given by base number, "XML Entities", and
// "(Automatic)" last. No custom encodings from script files.
//
// Owned by the converter tests; other engine tests may use it freely. Call
// BetterEncodingStuff::Release() to empty the registry again.
#pragma once

namespace engine_test {

// Empties the registry, then adds the built-in list.
void FillBuiltInRegistry();

}  // namespace engine_test
