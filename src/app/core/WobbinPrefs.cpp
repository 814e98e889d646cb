/*
 * Writes and reads the preferences as four CR-separated fields: two empty ones, the checked week
 * as text, then "yes" or "no". Read walks the same fields in the same order and skips the first
 * two.
 */
#include "app/core/WobbinPrefs.h"

#include "quibbet/FastString.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetFields.h"

#include <limits>

namespace WobbinPrefs {

std::string Text(const Values& v) {
  FastString s;
  // With checking on, the bytes are CR, CR, the week's text, CR and "yes".
  s.AppendByte(13);
  s.AppendByte(13);
  s.AppendIntegerAsText(v.CheckedWeek, 1);
  s.AppendByte(13);
  s.AppendData(v.CheckUpdates ? "yes" : "no");
  return s.ToQuibbet().ToString();
}

void Read(std::string_view bytes, Values& v) {
  QuibbetFields fields(Quibbet(bytes), Quibbet::ChrB(13));
  // An empty file turns the check on and leaves the week as it was.
  if (IsEmpty(fields.Data())) {
    v.CheckUpdates = true;
    return;
  }
  // The two leading fields are passed over before the week is read.
  fields.NextField();
  fields.NextField();
  if (!fields.MoveNext()) return;
  const int64_t week = fields.Field().TextInteger(1, Quibbet::kToEnd);
  // The file only ever holds a week number; anything beyond 32 bits is not one.
  v.CheckedWeek = week < std::numeric_limits<int32_t>::min() || week > std::numeric_limits<int32_t>::max()
                      ? 0
                      : static_cast<int32_t>(week);
  // Any value other than "yes", in any letter case, turns the switch off.
  if (fields.MoveNext()) v.CheckUpdates = fields.Field().Equals(Quibbet("yes"), true);
}

}  // namespace WobbinPrefs
