#include "engine/XMLEntitiesConverter.h"

#include "engine/TEBS.h"

XMLEntitiesConverter::XMLEntitiesConverter(const Quibbet& script, const String& name) : TextEncodeByScript(name) {}

String XMLEntitiesConverter::CustomToUTF8(const String& s) const {
  std::string decoded;
  if (!TEBS::Entities().ReplaceAll(s.View(), decoded)) decoded = s.Bytes();
  return String(std::move(decoded), Encodings::UTF8());
}

String XMLEntitiesConverter::UTF8ToCustom(const String& s) const {
  return String(WriteCharacterReferences(s.View()), Encodings::UTF8());
}

namespace {

// Length of the valid UTF-8 sequence at p (its code point in *cp), or 0 when none begins there.
inline size_t DecodeUTF8(const uint8_t* p, const uint8_t* end, uint32_t* cp) {
  const uint8_t b = p[0];
  const size_t avail = static_cast<size_t>(end - p);
  auto cont = [&](size_t i) { return i < avail && (p[i] & 0xC0) == 0x80; };
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    if (!cont(1)) return 0;
    *cp = (uint32_t{b} & 0x1F) << 6 | (p[1] & 0x3F);
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) return 0;  // overlong, surrogate
    *cp = (uint32_t{b} & 0x0F) << 12 | (uint32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F);
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) return 0;  // overlong, above U+10FFFF
    *cp = (uint32_t{b} & 0x07) << 18 | (uint32_t{p[1]} & 0x3F) << 12 | (uint32_t{p[2]} & 0x3F) << 6 | (p[3] & 0x3F);
    return 4;
  }
  return 0;
}

}  // namespace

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
    if (w > limit) {
      const size_t used = static_cast<size_t>(w - out.data());
      out.resize(out.size() + static_cast<size_t>(end - p) * 6 + kMaxRef);
      w = out.data() + used;
      limit = out.data() + out.size() - kMaxRef;
    }
    uint32_t cp;
    size_t len = DecodeUTF8(p, end, &cp);
    if (!len) {
      cp = 0xDC00 + *p;
      len = 1;
    }
    p += len;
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
