// Unicode operations of Quibbet (being filled in).
#include "quibbet/Quibbet.h"

int64_t Quibbet::Verify() const { return 0; }
Quibbet Quibbet::ConvertTo(int utf, bool bigEndian, int64_t* badPos) const {
  if (badPos) *badPos = 0;
  return WithTags(utf, bigEndian);
}
Quibbet Quibbet::BOM() const { return *this; }
int Quibbet::EncodingReadBOM() { return 0; }
void Quibbet::EncodingXMLGuess() {}
Quibbet Quibbet::Cleanse(int) const { return *this; }
int Quibbet::Scan_BadUTF8AtEnd() const { return 0; }
bool Quibbet::IsASCII() const { return true; }
int64_t Quibbet::LengthUTF8() const { return Length(); }
std::vector<uint32_t> Quibbet::Characters() const { return {}; }
