/*
 * Converts between XML character references and UTF-8. Decoding hands the text to an MSR built in
 * entity mode and keeps the input bytes when nothing matched. Encoding writes every character,
 * ASCII included, as a hexadecimal reference.
 */
#include "engine/XMLEntitiesConverter.h"

#include "engine/UnicodeStuff.h"

XMLEntitiesConverter::XMLEntitiesConverter(const Quibbet& script, const String& name) : TextEncodeByScript(name) {
  ToUni = std::make_unique<MSR>(/*xmlEntity=*/true);
}

String XMLEntitiesConverter::CustomToUTF8(const String& s, Unread*) const {
  std::string decoded;
  if (!ToUni->ReplaceAll(s.View(), decoded)) decoded = s.Bytes();
  return String(std::move(decoded), Encodings::UTF8());
}

String XMLEntitiesConverter::UTF8ToCustom(const String& s, int64_t*) const {
  return String(WriteCharacterReferences(s.View()), Encodings::UTF8());
}

std::string WriteCharacterReferences(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr size_t kMaxRef = 11;  // "&#x10FFFF;" plus one
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const uint8_t* const end = p + utf8.size();
  std::string out;
  // ASCII, the usual case, takes six bytes a character.
  out.resize(utf8.size() * 6 + kMaxRef);
  char* w = out.data();
  char* limit = out.data() + out.size() - kMaxRef;
  while (p < end) {
    // Growing before each character keeps at least kMaxRef bytes free, so the longest reference
    // can never overrun.
    if (w > limit) {
      const size_t used = static_cast<size_t>(w - out.data());
      out.resize(out.size() + static_cast<size_t>(end - p) * 6 + kMaxRef);
      w = out.data() + used;
      limit = out.data() + out.size() - kMaxRef;
    }
    uint32_t cp;
    size_t len = UnicodeStuff::UTF8Char(p, end, &cp);
    if (!len) {
      // A byte that begins no valid sequence is written as 0xDC00 plus the byte, so 0xFF becomes
      // "&#xDCFF;".
      cp = 0xDC00 + *p;
      len = 1;
    }
    p += len;
    // Two hex digits at least: 'A' gives "&#x41;", six bytes, and U+10FFFF gives six digits.
    int digits = 2;
    while (digits < 8 && (cp >> (4 * digits)) != 0) ++digits;
    *w++ = '&';
    *w++ = '#';
    *w++ = 'x';
    for (int d = digits - 1; d >= 0; --d) *w++ = kHex[(cp >> (4 * d)) & 0xF];
    *w++ = ';';
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}
