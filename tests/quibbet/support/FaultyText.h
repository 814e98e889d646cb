// Valid text in a UTF form with one fault put at a chosen byte, after one character of a chosen length at a
// chosen place: the texts that show where a vector kernel carries what it knows across the edge of a block
// or of a step and lets a fault through. Built the same way for the kernel tests and the Unicode fuzz target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quibbet/AppendUTF8.h"

namespace faulty_text {

struct Form {
  int utf;  // 8, 16 or 32
  bool be;
};

inline constexpr Form kForms[] = {{8, true}, {16, false}, {16, true}, {32, false}, {32, true}};

inline size_t UnitOf(Form f) { return static_cast<size_t>(f.utf / 8); }

// The bytes of code point c (up to U+10FFFF, no surrogate) in form f.
inline void Append(std::string& out, Form f, char32_t c) {
  auto put = [&](uint32_t unit, int bytes) {
    for (int k = 0; k < bytes; ++k) {
      int shift = 8 * (f.be ? bytes - 1 - k : k);
      out += static_cast<char>(unit >> shift);
    }
  };
  if (f.utf == 32) return put(c, 4);
  if (f.utf == 16) {
    if (c < 0x10000) return put(c, 2);
    put(0xD800 + ((c - 0x10000) >> 10), 2);
    return put(0xDC00 + ((c - 0x10000) & 0x3FF), 2);
  }
  AppendUTF8(out, static_cast<uint32_t>(c));
}

inline std::string Encode(const std::u32string& chars, Form f) {
  std::string out;
  for (char32_t c : chars) Append(out, f, c);
  return out;
}

inline size_t LengthOf(char32_t c, Form f) {
  if (f.utf == 32) return 4;
  if (f.utf == 16) return c < 0x10000 ? 2 : 4;
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Bytes that are wrong where a character may start, whatever follows them; atEnd: they end the text.
struct Fault {
  const char* name;
  std::string bytes;
  bool atEnd = false;
};

inline const std::vector<Fault>& FaultsOf(Form f) {
  using namespace std::string_literals;
  static const std::vector<Fault> utf8 = {
      {"overlong of two", "\xC0\x80"},
      {"overlong of two, high", "\xC1\xBF"},
      {"overlong of three", "\xE0\x80\x80"},
      {"overlong of three, high", "\xE0\x9F\xBF"},
      {"overlong of four", "\xF0\x80\x80\x80"},
      {"overlong of four, high", "\xF0\x8F\xBF\xBF"},
      {"surrogate, first", "\xED\xA0\x80"},
      {"surrogate, last", "\xED\xBF\xBF"},
      {"above 10FFFF", "\xF4\x90\x80\x80"},
      {"F5 lead", "\xF5\x80\x80\x80"},
      {"F7 lead", "\xF7\xBF\xBF\xBF"},
      {"lone continuation 80", "\x80"},
      {"lone continuation BF", "\xBF"},
      {"lead of two, then ASCII", "\xC3" "a"},
      {"lead of three cut, then ASCII", "\xE2\x82" "a"},
      {"lead of four cut, then ASCII", "\xF0\x9F\x98" "a"},
      {"lead of two, then a lead", "\xC3\xC3\xA9"},
      {"C0 alone", "\xC0" "a"},
      {"C1 alone", "\xC1" "a"},
      {"F8 alone", "\xF8" "a"},
      {"FF alone", "\xFF"},
      {"lead of two at the end", "\xC3", true},
      {"lead of three cut at the end", "\xE2\x82", true},
      {"lead of four cut at the end", "\xF0\x9F\x98", true},
  };
  static const std::vector<Fault> utf16le = {
      {"lone high, then ASCII", "\x00\xD8" "a\x00"s},
      {"lone low", "\x00\xDC"s},
      {"low before high", "\xFF\xDF\x00\xD8\x00\xDC"s},
      {"two highs", "\xFF\xDB\x00\xD8\x00\xDC"s},
      {"high at the end", "\x00\xD8"s, true},
      {"cut unit at the end", "a", true},
  };
  static const std::vector<Fault> utf16be = {
      {"lone high, then ASCII", "\xD8\x00\x00" "a"s},
      {"lone low", "\xDC\x00"s},
      {"low before high", "\xDF\xFF\xD8\x00\xDC\x00"s},
      {"two highs", "\xDB\xFF\xD8\x00\xDC\x00"s},
      {"high at the end", "\xD8\x00"s, true},
      {"cut unit at the end", "\x00"s, true},
  };
  static const std::vector<Fault> utf32le = {
      {"surrogate D800", "\x00\xD8\x00\x00"s},
      {"surrogate DFFF", "\xFF\xDF\x00\x00"s},
      {"above 10FFFF", "\x00\x00\x11\x00"s},
      {"top bit set", "\x41\x00\x00\x80"s},
      {"cut unit at the end", "a\x00\x00"s, true},
  };
  static const std::vector<Fault> utf32be = {
      {"surrogate D800", "\x00\x00\xD8\x00"s},
      {"surrogate DFFF", "\x00\x00\xDF\xFF"s},
      {"above 10FFFF", "\x00\x11\x00\x00"s},
      {"top bit set", "\x80\x00\x00\x41"s},
      {"cut unit at the end", "\x00\x00\x00"s, true},
  };
  if (f.utf == 8) return utf8;
  if (f.utf == 16) return f.be ? utf16be : utf16le;
  return f.be ? utf32be : utf32le;
}

// Text to fill with, repeated: ASCII; Latin letters (two bytes of UTF-8) among ASCII, which the widest
// kernels check a cheaper way; CJK (three bytes of UTF-8, one unit of UTF-16).
inline const std::vector<std::u32string>& Fillers() {
  static const std::vector<std::u32string> all = {U"abcdefgh", U"\u00E9t\u00E9 \u0142\u00F3d\u017A", U"\u4E2D\u6587\u5B57"};
  return all;
}

// Characters of one, two, three and four bytes of UTF-8, to put before a fault.
inline constexpr char32_t kBefore[] = {U'A', U'\u00E9', U'\u2009', U'\U0001F600'};

// Where the widest kernel's blocks and steps meet: every 64 bytes.
inline constexpr size_t kEdge = 64;

// Places near every edge up to `upTo`, from 4 bytes before it to 3 after, on unit boundaries of f.
inline std::vector<size_t> NearEdges(Form f, size_t upTo) {
  std::vector<size_t> at;
  for (size_t edge = 0; edge <= upTo; edge += kEdge)
    for (size_t k = edge < 4 ? 0 : edge - 4; k < edge + 4; ++k)
      if (k % UnitOf(f) == 0) at.push_back(k);
  return at;
}

// Places for a character of len bytes ending at or before a fault at `at`: just before it, at the start
// of its block and of its step (two blocks), ending at the start of its block or across it, in the
// middle of the block before, and across the start of the step.
inline std::vector<size_t> PlacesBefore(Form f, size_t at, size_t len) {
  const size_t block = at / kEdge * kEdge, step = at / (2 * kEdge) * (2 * kEdge);
  std::vector<size_t> want = {at - len,         block, step, block - len, block - UnitOf(f), block - kEdge / 2,
                              step - UnitOf(f)};
  std::vector<size_t> places;
  for (size_t p : want)
    if (p <= at && p + len <= at && p % UnitOf(f) == 0 && std::find(places.begin(), places.end(), p) == places.end())
      places.push_back(p);
  return places;
}

// Characters filling `bytes` bytes of form f from the filler, ASCII where the next one does not fit.
inline void Fill(std::u32string& out, Form f, const std::u32string& filler, size_t bytes) {
  for (size_t k = 0, used = 0; used < bytes; ++k) {
    char32_t c = filler[k % filler.size()];
    if (used + LengthOf(c, f) > bytes) c = U'a';
    out += c;
    used += LengthOf(c, f);
  }
}

// The characters before and after the fault's place.
struct Layout {
  std::u32string head, tail;
};

// Filler up to byte `at` with the character `before` (0: none) at byte `beforeAt`, then filler for `after`
// bytes more; none when `before` does not fit before `at`.
inline std::optional<Layout> MakeLayout(Form f, const std::u32string& filler, size_t at, char32_t before,
                                        size_t beforeAt, size_t after) {
  Layout l;
  if (before) {
    size_t len = LengthOf(before, f);
    if (beforeAt + len > at) return std::nullopt;
    Fill(l.head, f, filler, beforeAt);
    l.head += before;
    Fill(l.head, f, filler, at - beforeAt - len);
  } else {
    Fill(l.head, f, filler, at);
  }
  Fill(l.tail, f, filler, after);
  return l;
}

// The text of a layout with the fault at its place, into out (kept, so its room serves again): head and
// tail are the layout's in the form.
inline void WithFault(std::string& out, const std::string& head, const std::string& tail, const Fault& fault) {
  out = head;
  out += fault.bytes;
  if (!fault.atEnd) out += tail;
}

// A text of form f chosen by the five bytes at pick: the filler, the character before the fault and
// its place, the fault, its place near an edge, and the length after it; want: the 1-based place of
// the fault. For fuzz targets, so that their search meets such texts often.
inline std::string FromPicks(Form f, const uint8_t* pick, int64_t& want) {
  const std::u32string& filler = Fillers()[pick[0] % Fillers().size()];
  const char32_t before = pick[1] % 5 ? kBefore[pick[1] % 5 - 1] : 0;
  const Fault& fault = FaultsOf(f)[pick[2] % FaultsOf(f).size()];
  const std::vector<size_t> edges = NearEdges(f, 7 * kEdge);
  const size_t at = edges[pick[3] % edges.size()];
  const std::vector<size_t> places = before ? PlacesBefore(f, at, LengthOf(before, f)) : std::vector<size_t>{};
  const size_t place = places.empty() ? 0 : places[(pick[1] / 5) % places.size()];
  const size_t after = 2 * size_t{pick[4]} / UnitOf(f) * UnitOf(f);
  const std::optional<Layout> l = MakeLayout(f, filler, at, places.empty() ? 0 : before, place, after);
  const std::string head = Encode(l->head, f);
  want = static_cast<int64_t>(head.size()) + 1;
  std::string text;
  WithFault(text, head, Encode(l->tail, f), fault);
  return text;
}

}  // namespace faulty_text
