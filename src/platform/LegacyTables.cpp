/*
 * Single-byte and double-byte legacy encodings are converted to and from UTF-8 through tables,
 * built either from packed text or from entries that iconv supplies. Build indexes the entries
 * three ways: a slot per single byte, a row of 256 slots per lead byte, and an encode array for
 * the BMP that stores code+1, so 0 means none. The encode array, plus a sorted list beyond the BMP
 * and sorted multi-character sequences, also carries a kCounts mark for writes that count as
 * replacements. Decode tries a pair, then a single byte, then U+FFFD; Encode tries the longest
 * sequence, then a direct mapping, then the substitute. Find caches one table per iconv name or
 * per source.
 */
#include "platform/LegacyTables.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/EncodeSubstitute.h"
#include "platform/TextEncoding.h"
#include "quibbet/AppendUTF8.h"

namespace LegacyTables {

namespace {

// Reads the numbers of a packed table (see tools/gen_legacy_tables.py).
class Reader {
 public:
  // The digit value of each byte is its position in kAlphabet. Any other byte is digit 0, which
  // ends a number.
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    digit_.fill(0);
    for (int i = 0; kAlphabet[i]; ++i) digit_[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
  // Five bits per digit, lowest first; bit 32 of a digit says another digit follows. Running out
  // of text returns what was read so far.
  uint32_t Next() {
    uint32_t v = 0;
    for (int shift = 0; p_ < end_; shift += 5) {
      uint32_t d = digit_[static_cast<uint8_t>(*p_++)];
      v |= (d & 31) << shift;
      if (!(d & 32)) break;
    }
    return v;
  }
  int32_t NextSigned() {
    uint32_t v = Next();
    // Zigzag decoding: 0, 1, 2 and 3 give 0, -1, 1 and -2.
    return static_cast<int32_t>(v >> 1) ^ -static_cast<int32_t>(v & 1);
  }

 private:
  const char* p_;
  const char* end_;
  std::array<uint8_t, 256> digit_;
};

// Keys below 0x100 are single bytes, and larger keys stand 0x100 above their pair code: key 0x8240
// is pair 0x8140.
uint32_t CodeOfKey(uint32_t key) { return key < 0x100 ? key : key - 0x100; }

constexpr char kFFFD[] = "\xEF\xBF\xBD";

// The well-formed UTF-8 character at p: its length, with c set. 0 when there is none; then `broken` is
// the length of the maximal part of a sequence that starts there (at least 1), which counts as one
// replaced character, as ICU counts it.
size_t ReadUtf8(const uint8_t* p, const uint8_t* end, char32_t& c, size_t& broken) {
  uint8_t b = p[0];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  size_t need;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5 to FF and a lone continuation byte are each one broken byte.
    broken = 1;
    return 0;
  }
  size_t i = 1;
  for (; i <= need && p + i < end; ++i) {
    uint8_t t = p[i];
    if (t < lo || t > hi) break;
    lo = 0x80;
    hi = 0xBF;
    cp = cp << 6 | (t & 0x3F);
  }
  if (i > need) {
    c = cp;
    return need + 1;
  }
  // "E2 82" at the end of the input stops with i 2, so both bytes count as one replaced character.
  broken = i;
  return 0;
}

}  // namespace

// Keys and code points are delta-coded against the previous entry. A head with bit 0 set starts a
// run of Next()+2 entries whose keys and code points both rise by one.
Table::Table(std::string_view packed, bool jisVariants) {
  Reader r(packed);
  uint32_t count = r.Next();
  std::vector<Entry> entries;
  entries.reserve(count);
  int64_t prevKey = -1;
  char32_t prevCp = 0;
  while (entries.size() < count) {
    uint32_t head = r.Next();
    uint32_t key = static_cast<uint32_t>(prevKey + 1 + (head >> 1));
    if (head & 1) {
      char32_t first = prevCp + static_cast<char32_t>(r.NextSigned());
      uint32_t n = r.Next() + 2;
      for (uint32_t j = 0; j < n; ++j) entries.push_back({CodeOfKey(key + j), std::u32string(1, first + j), false});
      prevKey = key + n - 1;
      prevCp = first + n - 1;
      continue;
    }
    uint32_t v = r.Next();
    // v holds decodeOnly in bit 0, more characters in bit 1, a sign in bit 2 and the magnitude
    // from bit 3 up. A set sign flips every bit, so v 44 (magnitude 5) gives -6.
    char32_t first = prevCp + static_cast<char32_t>(static_cast<int32_t>(v >> 3) ^ -static_cast<int32_t>((v >> 2) & 1));
    Entry e{CodeOfKey(key), std::u32string(1, first), (v & 1) != 0};
    if (v & 2) {
      uint32_t n = r.Next() + 2;
      while (e.chars.size() < n) e.chars.push_back(e.chars.back() + static_cast<char32_t>(r.NextSigned()));
    }
    entries.push_back(std::move(e));
    prevKey = key;
    prevCp = first;
  }
  std::vector<OneWay> oneWay(r.Next());
  int64_t prevChar = -1;
  int64_t key = 0;
  for (OneWay& w : oneWay) {
    // One-way characters rise strictly, stored as gaps less one; their keys are signed deltas.
    prevChar += 1 + r.Next();
    key += r.NextSigned();
    w = {static_cast<char32_t>(prevChar), CodeOfKey(static_cast<uint32_t>(key))};
  }
  Build(std::move(entries), oneWay, jisVariants);
}

Table::Table(std::vector<Entry> entries, const std::vector<OneWay>& oneWay, bool jisVariants, bool brokenPairTakesTrail)
    : brokenPairTakesTrail_(brokenPairTakesTrail) {
  Build(std::move(entries), oneWay, jisVariants);
}

void Table::Build(std::vector<Entry> entries, const std::vector<OneWay>& oneWay, bool jisVariants) {
  single_.fill(kNone);
  rowOf_.fill(kNone);
  entries_ = std::move(entries);
  // 65536 slots, one per BMP character, each holding code+1 so that 0 means unmapped.
  encodeOf_.assign(0x10000, 0);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    int32_t index = static_cast<int32_t>(i);
    if (e.code < 0x100) {
      single_[e.code] = index;
    } else {
      uint8_t lead = static_cast<uint8_t>(e.code >> 8);
      if (rowOf_[lead] == kNone) {
        rowOf_[lead] = static_cast<int32_t>(rows_.size());
        rows_.emplace_back();
        rows_.back().fill(kNone);
      }
      rows_[static_cast<size_t>(rowOf_[lead])][e.code & 0xFF] = index;
      // trail_ records every byte that ends some pair, for Decode and ChooseSubstitute.
      trail_[e.code & 0xFF] = true;
    }
    // A decode-only entry is read but never written.
    if (e.decodeOnly) continue;
    if (e.chars.size() == 1) {
      // A later entry for the same character overwrites an earlier one.
      if (e.chars[0] < 0x10000) encodeOf_[e.chars[0]] = e.code + 1;
      else beyondBmp_.emplace_back(e.chars[0], e.code);
    } else {
      sequences_.push_back({e.chars, e.code});
      longestSequence_ = std::max(longestSequence_, e.chars.size());
    }
  }
  // One-way mappings are filled after the entries, so they win for their characters.
  for (const OneWay& w : oneWay) {
    if (w.c < 0x10000) encodeOf_[w.c] = w.code + 1;
    else beyondBmp_.emplace_back(w.c, w.code);
  }
  // RoundTripCode, used by ChooseSubstitute and AddTwins, binary-searches beyondBmp_, so it must
  // be sorted here. AddTwins appends to it, hence the second sort.
  std::sort(beyondBmp_.begin(), beyondBmp_.end());
  ChooseSubstitute();
  AddTwins(jisVariants);
  std::sort(beyondBmp_.begin(), beyondBmp_.end());
  std::sort(sequences_.begin(), sequences_.end(),
            [](const Sequence& a, const Sequence& b) { return a.chars < b.chars; });
  for (const Sequence& s : sequences_) {
    if (sequenceStarts_.empty() || sequenceStarts_.back() != s.chars[0]) sequenceStarts_.push_back(s.chars[0]);
    seconds_.push_back(s.chars[1]);
    // The flag is cleared when the first two characters of any sequence are both ASCII.
    if (s.chars[0] < 0x80 && s.chars[1] < 0x80) asciiRunsHoldNoSequence_ = false;
  }

  std::sort(seconds_.begin(), seconds_.end());
  seconds_.erase(std::unique(seconds_.begin(), seconds_.end()), seconds_.end());
}

// The choices are tried in order: a byte "?" that reads as "?", then round-trip codes for "?" and
// for the fullwidth U+FF1F, then for pair-only tables an undefined pair, and finally "?" itself.
void Table::ChooseSubstitute() {
  int32_t question = single_['?'];
  if (question != kNone && entries_[static_cast<size_t>(question)].chars == U"?") {
    substitute_ = "?";
  } else if (uint32_t code = RoundTripCode(U'?')) {  // EBCDIC's "?" is 6F
    AppendBytes(code - 1, substitute_);
  } else if (uint32_t code = RoundTripCode(0xFF1F)) {
    AppendBytes(code - 1, substitute_);
  } else if (std::all_of(single_.begin(), single_.end(), [](int32_t i) { return i == kNone; })) {
    // A set of pairs alone: a lone byte would pair off every byte after it wrongly. The last pair it
    // leaves undefined reads back as one replaced character.
    for (int lead = 0xFF; lead >= 0 && substitute_.empty(); --lead) {
      if (rowOf_[lead] == kNone) continue;
      for (int trail = 0xFF; trail >= 0; --trail) {
        if (!trail_[trail] || rows_[static_cast<size_t>(rowOf_[lead])][trail] != kNone) continue;
        AppendBytes(static_cast<uint32_t>(lead << 8 | trail), substitute_);
        break;
      }
    }
  }
  if (substitute_.empty()) substitute_ = "?";
}

const Table::Entry* Table::EntryOf(uint32_t code) const {
  int32_t index = kNone;
  if (code < 0x100) index = single_[code];
  else if (rowOf_[code >> 8 & 0xFF] != kNone) index = rows_[static_cast<size_t>(rowOf_[code >> 8 & 0xFF])][code & 0xFF];
  return index == kNone ? nullptr : &entries_[static_cast<size_t>(index)];
}

// The result is code+1, but only when the stored code reads back as exactly c and carries no
// kCounts mark; otherwise it is 0.
uint32_t Table::RoundTripCode(char32_t c) const {
  uint32_t code = 0;
  if (c < 0x10000) {
    code = encodeOf_[c];
  } else {
    auto it = std::lower_bound(beyondBmp_.begin(), beyondBmp_.end(), std::make_pair(c, uint32_t{0}));
    if (it != beyondBmp_.end() && it->first == c) code = it->second + 1;
  }
  // Here code is still code+1 for both sources, since beyondBmp_'s raw code was raised by one
  // above.
  if (!code || (code & kCounts)) return 0;
  const Entry* e = EntryOf(code - 1);
  return e && e->chars.size() == 1 && e->chars[0] == c ? code : 0;
}

void Table::AddTwins(bool jisVariants) {
  // The one-way mappings: those to another character count.
  auto counts = [&](char32_t c, uint32_t code) {
    const Entry* e = EntryOf(code);
    if (!e || (e->chars.size() == 1 && e->chars[0] == c)) return false;
    // A mapping to an entry that reads as something else is marked, unless ReadsBackAsItself
    // accepts the characters that entry reads as.
    return !ReadsBackAsItself(static_cast<UChar32>(c), e->chars, jisVariants);
  };
  for (char32_t c = 0; c < 0x10000; ++c)
    if (encodeOf_[c] && counts(c, encodeOf_[c] - 1)) encodeOf_[c] |= kCounts;
  for (auto& [c, code] : beyondBmp_)
    if (counts(c, code)) code |= kCounts;
  // The characters it lacks, as the first twin it holds.
  auto held = [&](char32_t ch) {
    if (ch < 0x10000) return encodeOf_[ch] != 0;
    auto it = std::lower_bound(beyondBmp_.begin(), beyondBmp_.end(), std::make_pair(ch, uint32_t{0}));
    return it != beyondBmp_.end() && it->first == ch;
  };
  std::vector<std::pair<char32_t, uint32_t>> beyond;
  // A character with no mapping borrows the code of its first twin that round-trips. The mark is
  // set when that twin does not read back as the character.
  for (UChar32 c : CharactersWithTwins()) {
    const char32_t ch = static_cast<char32_t>(c);
    if (held(ch)) continue;
    UChar32 twins[4];
    const int n = SameCharacterTwins(c, jisVariants, twins);
    for (int i = 0; i < n; ++i) {
      const uint32_t code = RoundTripCode(static_cast<char32_t>(twins[i]));
      if (!code) continue;
      const char32_t back = static_cast<char32_t>(twins[i]);
      const uint32_t mark = ReadsBackAsItself(c, std::u32string_view(&back, 1), jisVariants) ? 0 : kCounts;
      // encodeOf_ keeps code+1 while beyondBmp_ keeps the raw code, hence code and code-1.
      if (ch < 0x10000) encodeOf_[ch] = code | mark;
      else beyond.emplace_back(ch, (code - 1) | mark);
      break;
    }
  }
  // The additions are appended unsorted; Build sorts beyondBmp_ again afterwards.
  beyondBmp_.insert(beyondBmp_.end(), beyond.begin(), beyond.end());
}

void Table::AppendBytes(uint32_t code, std::string& out) const {
  // Pair codes are written lead byte first: 0x8140 becomes bytes 81 40.
  if (code >= 0x100) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

int64_t Table::Decode(std::string_view in, std::string& out) const {
  int64_t reps = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
  const uint8_t* end = p + in.size();
  auto emit = [&](int32_t entry) {
    for (char32_t c : entries_[static_cast<size_t>(entry)].chars) AppendUTF8(out, c);
  };
  while (p < end) {
    uint8_t b = *p;
    int32_t row = rowOf_[b];
    // A pair wins over a single byte, but only when a second byte remains.
    if (row != kNone && end - p >= 2) {
      int32_t pair = rows_[static_cast<size_t>(row)][p[1]];
      if (pair != kNone) {
        emit(pair);
        p += 2;
        continue;
      }
    }
    if (single_[b] != kNone) {
      emit(single_[b]);
      ++p;
      continue;
    }
    // A lead byte with a byte that may follow one is taken as one broken pair, as ICU takes it; glibc
    // gives up the lead byte alone.
    p += brokenPairTakesTrail_ && row != kNone && end - p >= 2 && trail_[p[1]] ? 2 : 1;
    out += kFFFD;
    ++reps;
  }
  return reps;
}

size_t Table::SequenceAt(const uint8_t* p, const uint8_t* end) const {
  // A return of 0 means there is no sequence at p.
  if (!longestSequence_) return 0;
  constexpr size_t kMost = 16;
  char32_t chars[kMost];
  size_t ends[kMost];
  size_t count = 0;
  const uint8_t* q = p;
  // Reading stops at the first broken character, after at most longestSequence_ (capped at 16)
  // characters.
  while (count < longestSequence_ && count < kMost && q < end) {
    char32_t c;
    size_t broken;
    size_t n = ReadUtf8(q, end, c, broken);
    if (!n) break;
    // Most texts never have a character that may stand second in a mapping.
    if (count == 1 && !std::binary_search(seconds_.begin(), seconds_.end(), c)) return 0;
    chars[count] = c;
    q += n;
    ends[count++] = static_cast<size_t>(q - p);
  }
  // Longer matches are tried first; the result is the byte length of the longest sequence found.
  for (size_t len = count; len >= 2; --len) {
    std::u32string_view want(chars, len);
    auto it = std::lower_bound(sequences_.begin(), sequences_.end(), want,
                               [](const Sequence& s, std::u32string_view w) { return s.chars < w; });
    if (it != sequences_.end() && it->chars == want) return ends[len - 1];
  }
  return 0;
}

int64_t Table::Encode(std::string_view in, std::string& out, int64_t earlierFFFD) const {
  int64_t reps = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
  const uint8_t* end = p + in.size();
  while (p < end) {
    char32_t c;
    size_t broken = 0;
    size_t n = ReadUtf8(p, end, c, broken);
    // Each maximal broken part becomes one substitute and one replacement.
    if (!n) {
      out += substitute_;
      ++reps;
      p += broken;
      continue;
    }
    if (longestSequence_ && std::binary_search(sequenceStarts_.begin(), sequenceStarts_.end(), c)) {
      if (size_t m = SequenceAt(p, end)) {
        std::u32string chars;
        // The characters are read again to find the code of the match that SequenceAt has
        // confirmed.
        for (const uint8_t* q = p; q < p + m;) {
          char32_t d;
          q += ReadUtf8(q, end, d, broken);
          chars.push_back(d);
        }
        auto it = std::lower_bound(sequences_.begin(), sequences_.end(), chars,
                                   [](const Sequence& s, const std::u32string& w) { return s.chars < w; });
        AppendBytes(it->code, out);
        p += m;
        continue;
      }
    }
    auto beyond = c < 0x10000 ? beyondBmp_.end()
                              : std::lower_bound(beyondBmp_.begin(), beyondBmp_.end(), std::make_pair(c, uint32_t{0}));
    if (c < 0x10000 && encodeOf_[c]) {
      AppendBytes((encodeOf_[c] & ~kCounts) - 1, out);
      // The value's bits from 24 up, which hold any kCounts mark, are added to the replacement
      // count.
      reps += encodeOf_[c] >> 24;
    } else if (beyond != beyondBmp_.end() && beyond->first == c) {
      AppendBytes(beyond->second & ~kCounts, out);
      reps += beyond->second >> 24;
    } else {
      out += substitute_;
      // The first earlierFFFD U+FFFD characters, already counted by the caller, are substituted
      // but not counted again.
      if (c == 0xFFFD && earlierFFFD > 0) --earlierFFFD;
      else ++reps;
    }
    p += n;
  }
  return reps;
}

const Table* Find(const TextEncoding* e) {
  // Tables serve only encodings with no variant, no format and no ICU name.
  if (!e || e->variant || e->format || !e->icuName.empty()) return nullptr;
  if (!e->iconvName.empty()) {
    // One table for each iconv name, which two encodings of the list share; none made is kept too.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Table>> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = made.find(e->iconvName);
    // A null result from MakeFromIconv is stored too, so a failing name is not probed again.
    if (it == made.end()) it = made.emplace(e->iconvName, MakeFromIconv(e->iconvName, HasJisVariants(e))).first;
    return it->second.get();
  }
  static std::mutex mutex;
  static std::vector<std::unique_ptr<Table>> tables(kSourceCount);
  // The first source whose base matches is used, and its table is built once under the lock.
  for (size_t i = 0; i < kSourceCount; ++i) {
    if (kSources[i].base != e->base) continue;
    std::lock_guard<std::mutex> lock(mutex);
    if (!tables[i]) tables[i] = std::make_unique<Table>(kSources[i].text, HasJisVariants(e));
    return tables[i].get();
  }
  return nullptr;
}

}  // namespace LegacyTables
