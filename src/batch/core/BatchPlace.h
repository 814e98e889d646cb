// Where a batch run puts what it writes: side folders beside each original, and in move mode the
// original moved into "Tallowby_Originals" with the new text in its place. Nothing is ever overwritten
// in "Tallowby_Originals", and a failure part-way is undone so the original stays where it was.
#pragma once

#include <string>
#include <string_view>

#include "engine/BetterConvResult.h"
#include "platform/String.h"

namespace BatchPlace {

enum class Outcome {
  Written,  // the output is in place
  Failed,   // nothing changed for this file; logged
  Aborted,  // the original could not be moved: the run stops; logged
};

// Writes r.Data for the file r came from into the side folder dirName beside it (created when
// missing), under the file's name; or, with moveOriginals, in the file's place after moving the file
// into the side folder (under a numbered name when one of its name is there already).
Outcome Place(const BetterConvResult& r, const String& dirName, bool moveOriginals);

// "a.txt" with the number n: "a 2.txt"; a name without an extension gets " 2" at its end.
std::string NumberedName(std::string_view name, int n);

}  // namespace BatchPlace
