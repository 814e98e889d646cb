#include "platform/ToneMarkComposer.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "platform/TextEncoding.h"
#include "quibbet/AppendUTF8.h"

namespace {

// Sequences longer than this (a letter with many marks) are left to the encoder.
constexpr size_t kMostMarks = 8;

std::u16string ToUtf16(const std::u32string& s) {
  std::u16string out;
  for (char32_t c : s) {
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(U16_LEAD(c));
      out += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  return out;
}

std::u32string ToUtf32(const std::u16string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    UChar32 c;
    U16_NEXT(s.data(), i, s.size(), c);
    out += static_cast<char32_t>(c);
  }
  return out;
}

std::u32string Normalize(const UNormalizer2* n, const std::u32string& s) {
  std::u16string in = ToUtf16(s);
  std::u16string out(in.size() * 4 + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = unorm2_normalize(n, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                 reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &err);
  if (U_FAILURE(err)) return std::u32string();
  out.resize(static_cast<size_t>(len));
  return ToUtf32(out);
}

}  // namespace

bool WritesTonesAsMarks(const TextEncoding* e) { return e && e->base == 0x508; }  // Windows Vietnamese

std::u32string ToneMarkComposer::Compose(const std::u32string& sequence) const {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
  const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
  if (U_FAILURE(err)) return std::u32string();
  const std::u32string d = Normalize(nfd, sequence);
  if (d.empty() || d.size() > kMostMarks + 1) return std::u32string();
  const size_t marks = d.size() - 1;
  // Take as many marks into the letter as possible, so the fewest are written apart; the marks left
  // keep their order, and the result must decompose to the same sequence.
  for (size_t taken = marks + 1; taken-- > 0;) {
    for (uint32_t subset = 0; subset < (1u << marks); ++subset) {
      if (static_cast<size_t>(__builtin_popcount(subset)) != taken) continue;
      std::u32string letter(1, d[0]);
      std::u32string rest;
      for (size_t m = 0; m < marks; ++m) (subset >> m & 1 ? letter : rest) += d[m + 1];
      std::u32string composed = Normalize(nfc, letter);
      if (composed.size() != 1 || !Holds(static_cast<UChar32>(composed[0]))) continue;
      bool restHeld = true;
      for (char32_t c : rest) restHeld = restHeld && Holds(static_cast<UChar32>(c));
      if (!restHeld) continue;
      std::u32string candidate = composed + rest;
      if (Normalize(nfd, candidate) == d) return candidate;
    }
  }
  return std::u32string();
}

bool ToneMarkComposer::Apply(std::string_view utf8, std::string& out) const {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t n = static_cast<int32_t>(utf8.size());
  if (static_cast<size_t>(n) != utf8.size()) return false;  // beyond what ICU's walk can index
  bool changed = false;
  std::string result;
  int32_t copied = 0;  // bytes of the input already in result
  int32_t i = 0;
  while (i < n) {
    // ASCII that no mark follows stays as it is (the code page holds ASCII).
    if (s[i] < 0x80 && (i + 1 == n || s[i + 1] < 0x80)) {
      ++i;
      continue;
    }
    // The combining sequence that starts here: this character and the marks after it.
    const int32_t start = i;
    std::u32string sequence;
    bool held = true;
    bool wellFormed = true;
    while (i < n) {
      const int32_t at = i;
      UChar32 c;
      U8_NEXT(s, i, n, c);
      if (c < 0) {
        wellFormed = false;
        break;
      }
      if (!sequence.empty() && u_getCombiningClass(c) == 0) {
        i = at;
        break;
      }
      sequence += static_cast<char32_t>(c);
      held = held && Holds(c);
    }
    if (!wellFormed || held) continue;
    std::u32string composed = Compose(sequence);
    if (composed.empty()) continue;
    result.append(utf8.substr(static_cast<size_t>(copied), static_cast<size_t>(start - copied)));
    for (char32_t c : composed) AppendUTF8(result, static_cast<uint32_t>(c));
    copied = i;
    changed = true;
  }
  if (!changed) return false;
  result.append(utf8.substr(static_cast<size_t>(copied)));
  out = std::move(result);
  return true;
}
