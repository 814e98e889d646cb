#include "engine/UnicodeStuff.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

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
  nodes_.push_back(Node{0, 256, -1, 0});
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

inline size_t MatchTable::Longest(const uint8_t* p, const uint8_t* end, int32_t* entry) const {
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

size_t MatchTable::Find(std::string_view text, size_t pos, size_t* length, std::string_view* value) const {
  const uint8_t* b = Bytes(text);
  const size_t n = text.size();
  if (!compressed_ || entries_.empty()) return n;
  while (pos < n) {
    size_t lo = pos, q = n - 1;
    if (asciiLead_ >= 0) {
      q = NextHigh(b, pos, n);
      if (q == n) return n;
      lo = q >= pos + asciiLead_ ? q - asciiLead_ : pos;
    }
    for (size_t c = lo; c <= q; ++c) {
      if (!starts_[b[c]]) continue;
      int32_t e = -1;
      size_t len = Longest(b + c, b + n, &e);
      if (len) {
        *length = len;
        if (value) *value = entries_[e].value;
        return c;
      }
    }
    pos = q + 1;
  }
  return n;
}

bool MatchTable::ReplaceAll(std::string_view text, std::string& out) const {
  const uint8_t* b = Bytes(text);
  const size_t n = text.size();
  if (!compressed_ || entries_.empty()) return false;
  size_t copied = 0;
  bool any = false;
  const char* src = text.data();
  auto emit = [&](size_t at, size_t len, int32_t e) {
    if (!any) {
      out.reserve(out.size() + n + n / 4 + 16);
      any = true;
    }
    out.append(src + copied, at - copied);
    out.append(entries_[e].value);
    copied = at + len;
  };
  size_t p = 0;
  if (asciiLead_ >= 0) {
    while (p < n) {
      const size_t q = NextHigh(b, p, n);
      if (q == n) break;
      size_t c = q >= p + asciiLead_ ? q - asciiLead_ : p;
      size_t len = 0;
      int32_t e = -1;
      for (; c <= q; ++c)
        if (starts_[b[c]] && (len = Longest(b + c, b + n, &e)) != 0) break;
      if (len) {
        emit(c, len, e);
        p = c + len;
      } else {
        p = q + 1;
      }
    }
  } else {
    while (p < n) {
      if (starts_[b[p]]) {
        int32_t e = -1;
        if (size_t len = Longest(b + p, b + n, &e)) {
          emit(p, len, e);
          p += len;
          continue;
        }
      }
      ++p;
    }
  }
  if (!any) return false;
  out.append(src + copied, n - copied);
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

void Release() {
  Tables& t = TheTables();
  std::lock_guard<std::mutex> guard(t.lock);
  t.decomp.store(nullptr);
  t.comp.store(nullptr);
  t.classes.store(nullptr);
  t.decompOwner.reset();
  t.compOwner.reset();
  t.classesOwner.reset();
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

std::string NFDBytes(std::string_view data) {
  std::string decomposed;
  const bool changed = DecompTable().ReplaceAll(data, decomposed);
  const std::string_view text = changed ? std::string_view(decomposed) : data;
  std::string reordered;
  if (ReorderCombiners(text, reordered)) return reordered;
  return changed ? std::move(decomposed) : std::string(data);
}

}  // namespace

Quibbet NFD(const Quibbet& data) {
  if (IsEmpty(data)) return Quibbet::Empty();
  return Quibbet(NFDBytes(data.View()));
}

Quibbet NFC(const Quibbet& data) {
  if (IsEmpty(data)) return Quibbet::Empty();
  std::string decomposed = NFDBytes(data.View());
  std::string composed;
  if (CompTable().ReplaceAll(decomposed, composed)) return Quibbet(std::move(composed));
  return Quibbet(std::move(decomposed));
}

std::string FileLoad(const std::string& fileName, std::string_view fallback) {
  const FolderItem item = SpecialFolder::ApplicationFolder().Child(fileName);
  Quibbet text = QuibbetOfFile(item.Path());
  if (IsEmpty(text)) return std::string(fallback);
  return std::move(text).TakeString();
}

}  // namespace UnicodeStuff
