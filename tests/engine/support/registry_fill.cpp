/*
 * Rebuilds the registry from empty: built-in entries, then one separator, then the automatic
 * entry, which stays last.
 */
#include "registry_fill.h"

#include "engine/BetterEncodingStuff.h"
#include "engine/BuiltInEncodings.h"

namespace engine_test {

void FillBuiltInRegistry() {
  BetterEncodingStuff::Release();
  BetterEncodingStuff::AddBuiltIn();
  BetterEncodingStuff::AddSep();
  BetterEncodingStuff::AddAutomatic();
}

}  // namespace engine_test
