#include "platform/String.h"

#include "quibbet/Quibbet.h"

String StringFromQuibbet(const Quibbet& q) {
  const TextEncoding* enc = nullptr;
  switch (q.UTF()) {
    case 8: enc = Encodings::UTF8(); break;
    case 16: enc = q.BigEndian() ? Encodings::UTF16BE() : Encodings::UTF16LE(); break;
    case 32: enc = q.BigEndian() ? Encodings::UTF32BE() : Encodings::UTF32LE(); break;
    default: break;
  }
  return String(q.Str(), enc);
}

Quibbet QuibbetFromString(const String& s) {
  const TextEncoding* e = s.Encoding();
  if (e == Encodings::UTF8()) return Quibbet(s.Bytes(), 8, true);
  if (e == Encodings::UTF16BE()) return Quibbet(s.Bytes(), 16, true);
  if (e == Encodings::UTF16LE()) return Quibbet(s.Bytes(), 16, false);
  if (e == Encodings::UTF32BE()) return Quibbet(s.Bytes(), 32, true);
  if (e == Encodings::UTF32LE()) return Quibbet(s.Bytes(), 32, false);
  if (e == Encodings::UTF16()) return Quibbet(s.Bytes(), 16, __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__);
  if (e == Encodings::UCS4()) return Quibbet(s.Bytes(), 32, __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__);
  return Quibbet(s.Bytes(), 0, true);
}
