// Where a batch run puts what it writes: side folders beside each original, and in move mode the
// original moved into "Tallowby_Originals" with the new text in its place. Nothing is ever overwritten
// in "Tallowby_Originals", and a failure part-way is undone so the original stays where it was. Every
// step happens in the original's folder as it was opened and checked, never on a path looked up again.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/OpenFolder.h"
#include "platform/String.h"

namespace BatchPlace {

enum class Outcome {
  Written,  // the output is in place
  Failed,   // nothing changed for this file; logged
  Aborted,  // the original could not be moved: the run stops; logged
};

// The file the output is for, as it was read.
struct Original {
  const OpenFolder& folder;  // the folder that holds it
  std::string name;
  std::string path;          // for the messages
  struct stat st;            // of what was read
  AccessAcl acl;             // of what was read
};

// Writes data into the side folder dirName of the original's folder (created when missing), under the
// original's name; or, with moveOriginals, in the original's place after moving the original into the
// side folder (under a numbered name when one of its name is there already). *written receives the
// identity of the file now at the original's name when it was replaced.
Outcome Place(const Original& original, const String& data, const String& dirName, bool moveOriginals,
              FileId* written = nullptr);

// "a.txt" with the number n: "a 2.txt"; a name without an extension gets " 2" at its end. The part
// before the number is shortened, at a character's start, so that the name stays within a name's
// longest length.
std::string NumberedName(std::string_view name, int n);

}  // namespace BatchPlace
