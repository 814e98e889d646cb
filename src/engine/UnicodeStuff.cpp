#include "engine/UnicodeStuff.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/FolderItem.h"

namespace UnicodeStuff {

namespace {

// Position of the first byte above 127 at or after pos, or n.
inline size_t NextHigh(const uint8_t* b, size_t pos, size_t n) {
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  while (pos + 16 <= n) {
    uint64_t w1, w2;
    std::memcpy(&w1, b + pos, 8);
    std::memcpy(&w2, b + pos + 8, 8);
    if ((w1 | w2) & kHigh) break;
    pos += 16;
  }
  while (pos + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, b + pos, 8);
    w &= kHigh;
    if (w) {
      if constexpr (std::endian::native == std::endian::little) return pos + (std::countr_zero(w) >> 3);
      break;
    }
    pos += 8;
  }
  while (pos < n && b[pos] < 0x80) ++pos;
  return pos;
}

inline const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Number of UTF-8 characters: every byte that is not a continuation byte starts one.
size_t LengthUTF8(std::string_view s) {
  size_t count = 0;
  for (uint8_t b : s) count += (b & 0xC0) != 0x80;
  return count;
}

void AppendUTF8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Every CR LF, CR and LF becomes LF.
std::string LineEndsToLF(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Appends to a string through a small buffer, so short pieces are copied in whole 16-byte words and the
// string grows by large appends only.
class Writer {
 public:
  static constexpr size_t kSlack = 16;

  // expected: the first guess of the output size. When the output outgrows it, the next size is estimated
  // from how much of the input (*inputDone of inputTotal bytes) has given how much output so far.
  // The string is sized at the first flush, when the first part of the input has shown how it grows.
  Writer(std::string& out, size_t expected, const size_t* inputDone = nullptr, size_t inputTotal = 0)
      : out_(out), start_(out.size()), expected_(expected), inputDone_(inputDone), inputTotal_(inputTotal) {}
  ~Writer() { Flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // len bytes from src; srcPadded says that 16 bytes may be read from src whatever len is.
  [[gnu::always_inline]] void Put(const char* src, size_t len, bool srcPadded) {
    if (static_cast<size_t>(buf_ + kChunk - w_) < len) {
      Flush();
      if (len > kChunk) {
        Append(src, len);
        return;
      }
    }
    if (len <= kSlack && srcPadded)
      std::memcpy(w_, src, kSlack);
    else
      std::memcpy(w_, src, len);
    w_ += len;
  }
  void Put(std::string_view s) { Put(s.data(), s.size(), false); }

 private:
  static constexpr size_t kChunk = 1 << 15;

  void Flush() {
    Append(buf_, static_cast<size_t>(w_ - buf_));
    w_ = buf_;
  }
  void Append(const char* src, size_t len) {
    const size_t need = out_.size() + len;
    if (need > out_.capacity()) {
      size_t guess = start_ + expected_;
      if (inputDone_ && *inputDone_ > 0 && *inputDone_ < inputTotal_) {
        const double perByte = static_cast<double>(need - start_) / static_cast<double>(*inputDone_);
        guess = start_ + static_cast<size_t>(perByte * static_cast<double>(inputTotal_) * 1.03) + 64;
      }
      out_.reserve(std::max({guess, need, out_.capacity() + out_.capacity() / 8}));
    }
    out_.append(src, len);
  }

  std::string& out_;
  size_t start_;
  size_t expected_;
  const size_t* inputDone_;
  size_t inputTotal_;
  char buf_[kChunk + kSlack];
  char* w_ = buf_;
};

// Copies text spans through a Writer, in whole words where the text has room behind the span.
struct SpanCopier {
  const char* src;
  size_t n;
  Writer& w;
  void Copy(size_t from, size_t to) {
    if (to > from) w.Put(src + from, to - from, from + Writer::kSlack <= n);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// MatchTable

void MatchTable::Add(std::string_view key, std::string_view value, bool keepFirst) {
  if (key.empty()) return;
  compressed_ = false;
  auto [it, inserted] = index_.try_emplace(std::string(key), static_cast<uint32_t>(entries_.size()));
  if (inserted) {
    entries_.push_back({std::string(key), std::string(value)});
  } else if (!keepFirst) {
    entries_[it->second].value = std::string(value);
  }
}

void MatchTable::Compress() {
  nodes_.clear();
  kids_.clear();
  std::fill(std::begin(starts_), std::end(starts_), false);
  std::vector<uint32_t> order(entries_.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [this](uint32_t a, uint32_t b) { return entries_[a].key < entries_[b].key; });

  // The root covers every byte so that its children double as the set of first bytes.
  nodes_.push_back(Node{0, 256, 0, -1});
  kids_.assign(256, 0);
  struct Work {
    uint32_t node;
    size_t begin, end, depth;
  };
  std::vector<Work> stack{{0, 0, order.size(), 0}};
  // Built without recursion: a table file may hold a key as long as the file.
  while (!stack.empty()) {
    const Work w = stack.back();
    stack.pop_back();
    size_t begin = w.begin;
    if (begin < w.end && entries_[order[begin]].key.size() == w.depth) {
      nodes_[w.node].value = static_cast<int32_t>(order[begin]);
      ++begin;
    }
    if (begin == w.end) continue;
    auto byteAt = [&](size_t i) { return static_cast<uint8_t>(entries_[order[i]].key[w.depth]); };
    if (w.node != 0) {
      const uint8_t lo = byteAt(begin), hi = byteAt(w.end - 1);
      nodes_[w.node].base = static_cast<uint32_t>(kids_.size());
      nodes_[w.node].count = static_cast<uint16_t>(hi - lo + 1);
      nodes_[w.node].lo = lo;
      kids_.resize(kids_.size() + (hi - lo + 1), 0);
    }
    const uint32_t base = nodes_[w.node].base;
    const uint8_t lo = nodes_[w.node].lo;
    for (size_t i = begin; i < w.end;) {
      const uint8_t b = byteAt(i);
      size_t j = i + 1;
      while (j < w.end && byteAt(j) == b) ++j;
      const uint32_t child = static_cast<uint32_t>(nodes_.size());
      nodes_.push_back(Node{});
      kids_[base + (b - lo)] = child;
      stack.push_back({child, i, j, w.depth + 1});
      i = j;
    }
  }
  pool_.clear();
  values_.clear();
  for (const Entry& e : entries_) {
    values_.push_back({static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(e.value.size())});
    pool_ += e.value;
  }
  pool_.append(Writer::kSlack, '\0');
  asciiLead_ = 0;
  for (const Entry& e : entries_) {
    starts_[static_cast<uint8_t>(e.key[0])] = true;
    size_t k = 0;
    while (k < e.key.size() && static_cast<uint8_t>(e.key[k]) < 0x80) ++k;
    if (k == e.key.size() || asciiLead_ < 0)
      asciiLead_ = -1;
    else
      asciiLead_ = std::max(asciiLead_, static_cast<int>(k));
  }
  compressed_ = true;
}

[[gnu::always_inline]] inline size_t MatchTable::Longest(const uint8_t* p, const uint8_t* end, int32_t* entry) const {
  const Node* nodes = nodes_.data();
  const uint32_t* kids = kids_.data();
  uint32_t n = 0;
  size_t best = 0;
  for (const uint8_t* q = p; q < end; ++q) {
    const Node& nd = nodes[n];
    const unsigned off = static_cast<unsigned>(*q) - nd.lo;
    if (off >= nd.count) break;
    const uint32_t k = kids[nd.base + off];
    if (!k) break;
    n = k;
    if (nodes[k].value >= 0) {
      best = static_cast<size_t>(q - p) + 1;
      *entry = nodes[k].value;
    }
  }
  return best;
}

size_t MatchTable::MatchAt(std::string_view text, size_t pos, std::string_view* value) const {
  if (!compressed_ || pos >= text.size() || !starts_[Bytes(text)[pos]]) return 0;
  int32_t e = -1;
  size_t len = Longest(Bytes(text) + pos, Bytes(text) + text.size(), &e);
  if (len && value) *value = entries_[e].value;
  return len;
}

[[gnu::always_inline]] inline size_t MatchTable::Next(const uint8_t* b, size_t n, size_t p, size_t* length,
                                                     int32_t* entry) const {
  if (asciiLead_ < 0) {
    for (; p < n; ++p)
      if (starts_[b[p]] && (*length = Longest(b + p, b + n, entry)) != 0) return p;
    return n;
  }
  while (p < n) {
    if (b[p] < 0x80) {
      const size_t q = NextHigh(b, p, n);
      if (q == n) return n;
      // A key that begins with ASCII reaches the high byte at q.
      for (size_t c = q >= p + asciiLead_ ? q - asciiLead_ : p; c < q; ++c)
        if (starts_[b[c]] && (*length = Longest(b + c, b + n, entry)) != 0) return c;
      p = q;
    }
    if (starts_[b[p]] && (*length = Longest(b + p, b + n, entry)) != 0) return p;
    ++p;
  }
  return n;
}

size_t MatchTable::Find(std::string_view text, size_t pos, size_t* length, std::string_view* value) const {
  if (!compressed_ || entries_.empty()) return text.size();
  int32_t e = -1;
  const size_t at = Next(Bytes(text), text.size(), pos, length, &e);
  if (at < text.size() && value) *value = entries_[e].value;
  return at;
}

bool MatchTable::ReplaceAll(std::string_view text, std::string& out) const {
  const uint8_t* b = Bytes(text);
  const size_t n = text.size();
  if (!compressed_ || entries_.empty()) return false;
  size_t len = 0, copied = 0;
  int32_t e = -1;
  std::optional<Writer> w;
  std::optional<SpanCopier> copy;
  for (size_t at; (at = Next(b, n, copied, &len, &e)) < n; copied = at + len) {
    // Nothing is written until the first match, so text without one costs a scan only.
    if (!w) {
      w.emplace(out, n + n / 4 + 64, &copied, n);
      copy.emplace(SpanCopier{text.data(), n, *w});
    }
    copy->Copy(copied, at);
    const Slice& v = values_[e];
    w->Put(pool_.data() + v.offset, v.length, true);
  }
  if (!w) return false;
  copy->Copy(copied, n);
  return true;
}

std::string MatchTable::ReplaceAll(std::string_view text) const {
  std::string out;
  if (!ReplaceAll(text, out)) out.assign(text);
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Loading the tables

void LoadHangul(MatchTable& table, int mode) {
  constexpr uint32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
  constexpr uint32_t kTCount = 28, kNCount = 588, kSCount = 11172;
  std::string syllable, jamo;
  for (uint32_t n = kSCount; n-- > 0;) {
    jamo.clear();
    AppendUTF8(jamo, kLBase + n / kNCount);
    AppendUTF8(jamo, kVBase + (n % kNCount) / kTCount);
    if (n % kTCount) AppendUTF8(jamo, kTBase + n % kTCount);
    syllable.clear();
    AppendUTF8(syllable, kSBase + n);
    if (mode == 2)
      table.Add(syllable, jamo);
    else
      table.Add(jamo, syllable);
  }
}

std::unique_ptr<MatchTable> Load(const std::string& fileName, std::string_view table, int mode, bool hangul) {
  auto msr = std::make_unique<MatchTable>();
  const std::string text = FileLoad(fileName, LineEndsToLF(table));
  std::string_view rest = text;
  for (;;) {
    const size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    const size_t tab = line.find('\t');
    std::string_view first = line.substr(0, tab), second;
    if (tab != std::string_view::npos) {
      second = line.substr(tab + 1);
      second = second.substr(0, second.find('\t'));
    }
    switch (mode) {
      case 0:
        if (LengthUTF8(second) > 1) msr->Add(second, first, /*keepFirst=*/true);
        break;
      case 1:
        msr->Add(second, first);
        break;
      case 2:
        msr->Add(first, second);
        break;
    }
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  if (hangul) LoadHangul(*msr, mode);
  msr->Compress();
  return msr;
}

// ---------------------------------------------------------------------------------------------------------------
// The three tables of the run

namespace {

struct Tables {
  std::mutex lock;
  std::atomic<MatchTable*> decomp{nullptr}, comp{nullptr}, classes{nullptr};
  std::unique_ptr<MatchTable> decompOwner, compOwner, classesOwner;
};

Tables& TheTables() {
  static Tables t;
  return t;
}

template <class Make>
const MatchTable& Cached(std::atomic<MatchTable*>& slot, std::unique_ptr<MatchTable>& owner, Make make) {
  if (MatchTable* t = slot.load(std::memory_order_acquire)) return *t;
  std::lock_guard<std::mutex> guard(TheTables().lock);
  if (!owner) {
    owner = make();
    slot.store(owner.get(), std::memory_order_release);
  }
  return *owner;
}

}  // namespace

const MatchTable& DecompTable() {
  Tables& t = TheTables();
  return Cached(t.decomp, t.decompOwner, [] { return Load("zeq_Decomp", BuiltInDecompTable(), 2, true); });
}

const MatchTable& CompTable() {
  Tables& t = TheTables();
  return Cached(t.comp, t.compOwner, [] { return Load("zeq_Decomp", BuiltInDecompTable(), 0, true); });
}

const MatchTable& CompDict() {
  Tables& t = TheTables();
  return Cached(t.classes, t.classesOwner, [] { return Load("zeq_Combiners", {}, 2, false); });
}


// ---------------------------------------------------------------------------------------------------------------
// Normalisation

std::string Decompose(std::string_view data) { return DecompTable().ReplaceAll(data); }

std::string Compose(std::string_view data) { return CompTable().ReplaceAll(data); }

namespace {

struct Combiner {
  uint32_t offset, length;
  uint8_t cls;
};

uint8_t ClassOf(std::string_view value) { return value.empty() ? 0 : static_cast<uint8_t>(value[0]); }

}  // namespace

bool ReorderCombiners(std::string_view data, std::string& out) {
  if (data.empty()) return false;
  const MatchTable& dict = CompDict();
  if (dict.IsEmpty()) return false;
  bool written = false;
  size_t outStart = out.size();
  std::vector<Combiner> run;
  std::string sorted;
  size_t len = 0;
  std::string_view value;
  size_t pos = dict.Find(data, 0, &len, &value);
  while (pos < data.size()) {
    // Collect the run of keys that follow one another without a gap.
    run.clear();
    bool disorder = false;
    uint8_t last = 0;
    size_t at = pos;
    for (;;) {
      const uint8_t cls = ClassOf(value);
      if (cls < last) disorder = true;
      last = cls;
      run.push_back({static_cast<uint32_t>(at - pos), static_cast<uint32_t>(len), cls});
      at += len;
      size_t nextLen = dict.MatchAt(data, at, &value);
      if (!nextLen) break;
      len = nextLen;
    }
    if (disorder) {
      if (!written) {
        out.append(data);
        written = true;
      }
      std::stable_sort(run.begin(), run.end(), [](const Combiner& a, const Combiner& b) { return a.cls < b.cls; });
      sorted.clear();
      for (const Combiner& c : run) sorted.append(data.substr(pos + c.offset, c.length));
      std::memcpy(out.data() + outStart + pos, sorted.data(), sorted.size());
    }
    pos = dict.Find(data, at, &len, &value);
  }
  return written;
}

namespace {

struct Scratch {
  std::string decomposed, reordered;
};

// Appends NFD, or NFC, of data to out the plain way: one pass of each table over the text.
void NormalizeInto(std::string_view data, bool compose, Scratch& s, std::string& out) {
  s.decomposed.clear();
  s.reordered.clear();
  std::string_view text = data;
  if (DecompTable().ReplaceAll(text, s.decomposed)) text = s.decomposed;
  if (ReorderCombiners(text, s.reordered)) text = s.reordered;
  if (!compose || !CompTable().ReplaceAll(text, out)) out.append(text);
}

}  // namespace

std::string NFDBytes(std::string_view data) {
  std::string decomposed;
  const bool changed = DecompTable().ReplaceAll(data, decomposed);
  const std::string_view text = changed ? std::string_view(decomposed) : data;
  std::string reordered;
  if (ReorderCombiners(text, reordered)) return reordered;
  return changed ? std::move(decomposed) : std::string(data);
}

namespace {

// NFC character by character. The text falls into segments that each begin with a "starter": a character
// whose decomposition begins with a character that no composition key holds after its first character and
// that no combining-class key holds at all. No match of any of the three tables can cross the start of a
// segment, so NFC of the text is NFC of each segment in turn; a segment of one character takes its NFC from
// a table made when the tables are built, and only longer segments go through the tables themselves.
// This holds when every decomposition key is one whole character and every other key and every
// decomposition is whole characters (always so for the built-in table); otherwise NFC takes the plain way.
class NFCShortcut {
 public:
  enum : uint8_t { kStarter = 1, kStable = 2 };  // kStable: NFC of the character alone is the character

  NFCShortcut(const MatchTable& decomp, const MatchTable& comp, const MatchTable& classes) {
    auto wholeChars = [](std::string_view s) {
      for (size_t i = 0; i < s.size();) {
        const size_t len = UTF8Char(Bytes(s) + i, Bytes(s) + s.size());
        if (!len) return false;
        i += len;
      }
      return true;
    };
    auto forEachChar = [](std::string_view s, auto f) {
      for (size_t i = 0, k = 0; i < s.size(); ++k) {
        const size_t len = UTF8Char(Bytes(s) + i, Bytes(s) + s.size());
        f(s.substr(i, len), k);
        i += len;
      }
    };
    for (size_t i = 0; i < decomp.Count(); ++i)
      if (UTF8Char(Bytes(decomp.Key(i)), Bytes(decomp.Key(i)) + decomp.Key(i).size()) != decomp.Key(i).size() ||
          !wholeChars(decomp.Value(i)))
        return;
    for (size_t i = 0; i < comp.Count(); ++i)
      if (!wholeChars(comp.Key(i))) return;
    for (size_t i = 0; i < classes.Count(); ++i)
      if (!wholeChars(classes.Key(i))) return;

    std::unordered_map<std::string, bool> special;  // character -> may not begin a segment
    for (size_t i = 0; i < comp.Count(); ++i)
      forEachChar(comp.Key(i), [&](std::string_view c, size_t k) {
        if (k > 0) special[std::string(c)] = true;
      });
    for (size_t i = 0; i < classes.Count(); ++i)
      forEachChar(classes.Key(i), [&](std::string_view c, size_t) { special[std::string(c)] = true; });
    for (size_t i = 0; i < decomp.Count(); ++i) special.try_emplace(std::string(decomp.Key(i)), false);

    Scratch scratch;
    std::string value;
    for (const auto& [c, follower] : special) {
      std::string_view first = c;
      std::string_view d;
      if (decomp.MatchAt(c, 0, &d) == c.size()) first = d;
      const size_t len = UTF8Char(Bytes(first), Bytes(first) + first.size());
      auto it = len ? special.find(std::string(first.substr(0, len))) : special.end();
      const bool starter = len && (it == special.end() || !it->second);
      value.assign(1, '\0');
      NormalizeInto(c, true, scratch, value);
      value[0] = static_cast<char>((starter ? kStarter : 0) | (std::string_view(value).substr(1) == c ? kStable : 0));
      // A stable starter behaves as any character the tables do not know.
      if (value[0] == (kStarter | kStable)) continue;
      chars_.Add(c, value);
    }
    chars_.Compress();
    usable_ = true;
  }

  bool Usable() const { return usable_; }

  // Appends NFC of data to out; false, leaving out untouched, when NFC gives data back unchanged.
  bool Apply(std::string_view data, std::string& out) const {
    const uint8_t* b = Bytes(data);
    const size_t n = data.size();
    std::unique_ptr<Writer> w;
    std::unique_ptr<SpanCopier> copy;
    size_t copied = 0;
    auto put = [&](size_t from, size_t to, std::string_view replacement) {
      if (!w) {
        w = std::make_unique<Writer>(out, n + 64);
        copy = std::make_unique<SpanCopier>(SpanCopier{data.data(), n, *w});
      }
      copy->Copy(copied, from);
      w->Put(replacement);
      copied = to;
    };
    auto nonStarterAt = [&](size_t pos) {
      std::string_view v;
      return chars_.MatchAt(data, pos, &v) && !(v[0] & kStarter);
    };
    Scratch scratch;
    std::string segment;
    std::string_view value;
    size_t len = 0;
    // Only the characters in chars_ need a look; everything between them is copied as it is.
    for (size_t pos = 0, at; (at = chars_.Find(data, pos, &len, &value)) < n;) {
      size_t start;
      if (value[0] & kStarter) {
        if (!nonStarterAt(at + len)) {
          put(at, at + len, value.substr(1));
          pos = at + len;
          continue;
        }
        start = at;
      } else {
        start = PreviousChar(b, pos, at);
      }
      size_t end = at + len;
      while (end < n && nonStarterAt(end)) end += chars_.MatchAt(data, end, nullptr);
      segment.clear();
      NormalizeInto(data.substr(start, end - start), true, scratch, segment);
      if (segment != data.substr(start, end - start)) put(start, end, segment);
      pos = end;
    }
    if (!w) return false;
    copy->Copy(copied, n);
    return true;
  }

 private:
  // Start of the character that ends at `at` (a byte that begins no valid sequence counts as one), not
  // before `floor`.
  static size_t PreviousChar(const uint8_t* b, size_t floor, size_t at) {
    if (at <= floor) return at;
    size_t k = at - 1;
    while (k > floor && at - k < 4 && (b[k] & 0xC0) == 0x80) --k;
    return UTF8Char(b + k, b + at) == at - k ? k : at - 1;
  }

  MatchTable chars_;  // the characters that need a look: flags byte, then NFC of the character alone
  bool usable_ = false;
};

struct ShortcutCache {
  std::mutex lock;
  std::atomic<NFCShortcut*> cached{nullptr};
  std::unique_ptr<NFCShortcut> owner;
};

ShortcutCache& TheShortcut() {
  static ShortcutCache c;
  return c;
}

// Built after the three tables, from them.
const NFCShortcut& Shortcut() {
  ShortcutCache& c = TheShortcut();
  if (NFCShortcut* s = c.cached.load(std::memory_order_acquire)) return *s;
  const MatchTable &decomp = DecompTable(), &comp = CompTable(), &classes = CompDict();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.owner) {
    c.owner = std::make_unique<NFCShortcut>(decomp, comp, classes);
    c.cached.store(c.owner.get(), std::memory_order_release);
  }
  return *c.owner;
}

}  // namespace

Quibbet NFD(const Quibbet& data) {
  if (IsEmpty(data)) return Quibbet::Empty();
  return Quibbet(NFDBytes(data.View()));
}

Quibbet NFC(const Quibbet& data) {
  if (IsEmpty(data)) return Quibbet::Empty();
  const NFCShortcut& shortcut = Shortcut();
  std::string out;
  if (shortcut.Usable()) {
    if (!shortcut.Apply(data.View(), out)) out.assign(data.View());
  } else {
    Scratch scratch;
    NormalizeInto(data.View(), true, scratch, out);
  }
  return Quibbet(std::move(out));
}

std::string FileLoad(const std::string& fileName, std::string_view fallback) {
  const FolderItem item = SpecialFolder::ApplicationFolder().Child(fileName);
  Quibbet text = QuibbetOfFile(item.Path());
  if (IsEmpty(text)) return std::string(fallback);
  return std::move(text).TakeString();
}

void Release() {
  {
    ShortcutCache& c = TheShortcut();
    std::lock_guard<std::mutex> guard(c.lock);
    c.cached.store(nullptr);
    c.owner.reset();
  }
  Tables& t = TheTables();
  std::lock_guard<std::mutex> guard(t.lock);
  t.decomp.store(nullptr);
  t.comp.store(nullptr);
  t.classes.store(nullptr);
  t.decompOwner.reset();
  t.compOwner.reset();
  t.classesOwner.reset();
}

}  // namespace UnicodeStuff
