/*
 * Converts between String and the library's Quibbet, carrying the bytes over unchanged and
 * translating only the encoding tag: UTF width with byte order on one side, a TextEncoding pointer
 * on the other.
 */
#include "platform/String.h"

#include <utility>

#include "quibbet/Quibbet.h"

String StringFromQuibbet(const Quibbet& q) {
  const TextEncoding* enc = nullptr;
  // Any width other than 8, 16 or 32 leaves enc null, giving an untagged String.
  switch (q.UTF()) {
    case 8: enc = Encodings::UTF8(); break;
    case 16: enc = q.BigEndian() ? Encodings::UTF16BE() : Encodings::UTF16LE(); break;
    case 32: enc = q.BigEndian() ? Encodings::UTF32BE() : Encodings::UTF32LE(); break;
    default: break;
  }
  return String(q.Str(), enc);
}

namespace {

// The library's tags of a String's encoding: {0, true} when it is not a Unicode form.
std::pair<int, bool> TagsOf(const TextEncoding* e) {
  if (e == Encodings::UTF8()) return {8, true};
  if (e == Encodings::UTF16BE()) return {16, true};
  if (e == Encodings::UTF16LE()) return {16, false};
  if (e == Encodings::UTF32BE()) return {32, true};
  if (e == Encodings::UTF32LE()) return {32, false};
  // UTF16 and UCS4 use the host's byte order, so it is taken from the compile-time byte order.
  if (e == Encodings::UTF16()) return {16, __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__};
  if (e == Encodings::UCS4()) return {32, __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__};
  return {0, true};
}

}  // namespace

Quibbet QuibbetFromString(const String& s) {
  const auto [utf, bigEndian] = TagsOf(s.Encoding());
  return Quibbet(s.Bytes(), utf, bigEndian);
}

Quibbet QuibbetFromString(String&& s) {
  const auto [utf, bigEndian] = TagsOf(s.Encoding());
  // The bytes are moved out of s, so s no longer holds its text afterwards.
  return Quibbet(s.TakeBytes(), utf, bigEndian);
}
