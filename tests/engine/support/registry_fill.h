// Shared by every test of the engine folder: fills the registry of encodings with the built-in list,
// in the order and with the separators the settings window uses (the five UTF forms, the platform
// encodings in their groups, KOI8-R and the encodings given by base number). Custom encodings, "XML
// Entities" and "(Automatic)" are not added; add them in the test that needs them.
//
// Owned by the converter tests; other engine tests may use it freely. Call
// BetterEncodingStuff::Release() to empty the registry again.
#pragma once

#include <string>
#include <vector>

namespace engine_test {

// Empties the registry, then adds the built-in list.
void FillBuiltInRegistry();

// The display names the built-in list hands to the registry, in order (before the registry drops
// the encodings the platform cannot convert, and before it adds internet names to them).
std::vector<std::string> BuiltInDisplayNames();

}  // namespace engine_test
