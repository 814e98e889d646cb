#pragma once
// The short plain-text preferences file "Wobbin.prf": the week of the last version check and the switch
// of the check, as four CR-separated fields (two empty ones first) with no CR after the last.

#include <cstdint>
#include <string>
#include <string_view>

namespace WobbinPrefs {

struct Values {
  int32_t CheckedWeek = 0;
  bool CheckUpdates = false;
};

// The file's bytes for these values.
std::string Text(const Values& v);

// Applies a file's bytes to v: an empty file turns the switch on; a third field sets the week and a
// fourth the switch ("yes" in any case is on); fields that are missing leave v as it was.
void Read(std::string_view bytes, Values& v);

}  // namespace WobbinPrefs
