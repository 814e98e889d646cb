// NFD and NFC on any bytes: no crash, UTF-8 stays UTF-8, and the forms hold as forms: decomposing again
// changes nothing, composing undoes nothing that decomposing restores, and neither adds or drops text
// the other would keep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/UnicodeStuff.h"
#include "quibbet/Quibbet.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const Quibbet q(data, size, 8, true);
  const Quibbet d = UnicodeStuff::NFD(q);
  const Quibbet c = UnicodeStuff::NFC(q);
  Check(d.UTF() == 8 && c.UTF() == 8);
  Check(UnicodeStuff::NFDBytes(q.View()) == d.View());
  if (size == 0) {
    Check(d.Length() == 0 && c.Length() == 0);
    return 0;
  }
  if (q.Verify() != 0) return 0;
  Check(d.Verify() == 0);
  Check(c.Verify() == 0);
  // Every table entry holds a full decomposition, so one pass is the whole of it.
  Check(UnicodeStuff::NFD(d).View() == d.View());
  Check(UnicodeStuff::NFC(c).View() == c.View());
  // Composing replaces only what decomposing gives back.
  Check(UnicodeStuff::NFD(c).View() == d.View());
  Check(UnicodeStuff::NFC(d).View() == c.View());
  Check(d.LengthUTF8() >= q.LengthUTF8());
  Check(c.LengthUTF8() <= d.LengthUTF8());
  return 0;
}
