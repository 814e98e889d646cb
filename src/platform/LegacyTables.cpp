#include "platform/LegacyTables.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/TextEncoding.h"
#include "quibbet/AppendUTF8.h"

namespace LegacyTables {

namespace {

// Reads the numbers of a packed table (see tools/gen_legacy_tables.py).
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    digit_.fill(0);
    for (int i = 0; kAlphabet[i]; ++i) digit_[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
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
    return static_cast<int32_t>(v >> 1) ^ -static_cast<int32_t>(v & 1);
  }

 private:
  const char* p_;
  const char* end_;
  std::array<uint8_t, 256> digit_;
};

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
  broken = i;
  return 0;
}

}  // namespace

Table::Table(std::string_view packed) {
  single_.fill(kNone);
  rowOf_.fill(kNone);
  Reader r(packed);
  uint32_t count = r.Next();
  entries_.reserve(count);
  int64_t prevKey = -1;
  char32_t prevCp = 0;
  while (entries_.size() < count) {
    uint32_t head = r.Next();
    uint32_t key = static_cast<uint32_t>(prevKey + 1 + (head >> 1));
    if (head & 1) {
      char32_t first = prevCp + static_cast<char32_t>(r.NextSigned());
      uint32_t n = r.Next() + 2;
      for (uint32_t j = 0; j < n; ++j) entries_.push_back({CodeOfKey(key + j), std::u32string(1, first + j), false});
      prevKey = key + n - 1;
      prevCp = first + n - 1;
      continue;
    }
    uint32_t v = r.Next();
    char32_t first = prevCp + static_cast<char32_t>(static_cast<int32_t>(v >> 3) ^ -static_cast<int32_t>((v >> 2) & 1));
    Entry e{CodeOfKey(key), std::u32string(1, first), (v & 1) != 0};
    if (v & 2) {
      uint32_t n = r.Next() + 2;
      while (e.chars.size() < n) e.chars.push_back(e.chars.back() + static_cast<char32_t>(r.NextSigned()));
    }
    entries_.push_back(std::move(e));
    prevKey = key;
    prevCp = first;
  }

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
      trail_[e.code & 0xFF] = true;
    }
    if (e.decodeOnly) continue;
    if (e.chars.size() == 1) {
      if (e.chars[0] < 0x10000) encodeOf_[e.chars[0]] = e.code + 1;
      else beyondBmp_.emplace_back(e.chars[0], e.code);
    } else {
      sequences_.push_back({e.chars, e.code});
      longestSequence_ = std::max(longestSequence_, e.chars.size());
    }
  }
  uint32_t oneWay = r.Next();
  int64_t prevChar = -1;
  int64_t key = 0;
  for (uint32_t i = 0; i < oneWay; ++i) {
    prevChar += 1 + r.Next();
    key += r.NextSigned();
    uint32_t code = CodeOfKey(static_cast<uint32_t>(key));
    if (prevChar < 0x10000) encodeOf_[static_cast<size_t>(prevChar)] = code + 1;
    else beyondBmp_.emplace_back(static_cast<char32_t>(prevChar), code);
  }
  std::sort(beyondBmp_.begin(), beyondBmp_.end());
  std::sort(sequences_.begin(), sequences_.end(),
            [](const Sequence& a, const Sequence& b) { return a.chars < b.chars; });
  for (const Sequence& s : sequences_) {
    if (sequenceStarts_.empty() || sequenceStarts_.back() != s.chars[0]) sequenceStarts_.push_back(s.chars[0]);
    seconds_.push_back(s.chars[1]);
    if (s.chars[0] < 0x80 && s.chars[1] < 0x80) asciiRunsHoldNoSequence_ = false;
  }

  std::sort(seconds_.begin(), seconds_.end());
  seconds_.erase(std::unique(seconds_.begin(), seconds_.end()), seconds_.end());

  int32_t question = single_['?'];
  if (question != kNone && entries_[static_cast<size_t>(question)].chars == U"?") substitute_ = "?";
  else if (encodeOf_[0xFF1F]) AppendBytes(encodeOf_[0xFF1F] - 1, substitute_);
  else substitute_ = "?";
}

void Table::AppendBytes(uint32_t code, std::string& out) const {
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
    // A lead byte with a byte that may follow one is taken as one broken pair, as ICU takes it.
    p += row != kNone && end - p >= 2 && trail_[p[1]] ? 2 : 1;
    out += kFFFD;
    ++reps;
  }
  return reps;
}

size_t Table::SequenceAt(const uint8_t* p, const uint8_t* end) const {
  if (!longestSequence_) return 0;
  constexpr size_t kMost = 16;
  char32_t chars[kMost];
  size_t ends[kMost];
  size_t count = 0;
  const uint8_t* q = p;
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
    if (!n) {
      out += substitute_;
      ++reps;
      p += broken;
      continue;
    }
    if (longestSequence_ && std::binary_search(sequenceStarts_.begin(), sequenceStarts_.end(), c)) {
      if (size_t m = SequenceAt(p, end)) {
        std::u32string chars;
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
      AppendBytes(encodeOf_[c] - 1, out);
    } else if (beyond != beyondBmp_.end() && beyond->first == c) {
      AppendBytes(beyond->second, out);
    } else {
      out += substitute_;
      if (c == 0xFFFD && earlierFFFD > 0) --earlierFFFD;
      else ++reps;
    }
    p += n;
  }
  return reps;
}

const Table* Find(const TextEncoding* e) {
  if (!e || e->variant || e->format || !e->icuName.empty() || !e->iconvName.empty()) return nullptr;
  static std::mutex mutex;
  static std::vector<std::unique_ptr<Table>> tables(kSourceCount);
  for (size_t i = 0; i < kSourceCount; ++i) {
    if (kSources[i].base != e->base) continue;
    std::lock_guard<std::mutex> lock(mutex);
    if (!tables[i]) tables[i] = std::make_unique<Table>(kSources[i].text);
    return tables[i].get();
  }
  return nullptr;
}

}  // namespace LegacyTables
