#include "engine/UnicodeStuff.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/FolderItem.h"

namespace UnicodeStuff {

namespace {

using Dict = QuibbetDictionary<Quibbet>;

inline const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Number of UTF-8 characters: every byte that is not a continuation byte starts one.
size_t LengthUTF8(std::string_view s) {
  size_t count = 0;
  for (uint8_t b : s) count += (b & 0xC0) != 0x80;
  return count;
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

// Length of the longest key of the dictionary at text[pos] (0 when none), its value in *value.
size_t MatchAt(const Dict& dict, std::string_view text, size_t pos, const Quibbet** value) {
  if (pos >= text.size()) return 0;
  const quibbet_detail::KeyTrie& trie = dict.Trie();
  if (!trie.Starts(Bytes(text)[pos])) return 0;
  int32_t id = -1;
  const size_t len = trie.Longest(Bytes(text) + pos, Bytes(text) + text.size(), &id);
  if (len && value) *value = &dict.ValueOfId(id);
  return len;
}

// First position at or after pos where a key begins (text.size() when none), with the longest key there.
size_t FindAt(const Dict& dict, std::string_view text, size_t pos, size_t* length, const Quibbet** value) {
  const quibbet_detail::KeyTrie& trie = dict.Trie();
  if (pos >= text.size() || trie.Empty()) return text.size();
  int32_t id = -1;
  const uint8_t* end = Bytes(text) + text.size();
  const uint8_t* at = trie.Find(Bytes(text) + pos, end, length, &id);
  if (at == end) return text.size();
  *value = &dict.ValueOfId(id);
  return static_cast<size_t>(at - Bytes(text));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Loading the tables

void LoadHangul(MSR& table, int mode) {
  constexpr uint32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
  constexpr uint32_t kTCount = 28, kNCount = 588, kSCount = 11172;
  for (uint32_t n = kSCount; n-- > 0;) {
    std::string jamo = Quibbet::Chr(kLBase + n / kNCount).Str() + Quibbet::Chr(kVBase + (n % kNCount) / kTCount).Str();
    if (n % kTCount) jamo += Quibbet::Chr(kTBase + n % kTCount).Str();
    const Quibbet syllable = Quibbet::Chr(kSBase + n);
    if (mode == 2)
      table.AddStr(syllable.View(), jamo);
    else
      table.AddStr(jamo, syllable.View());
  }
}

std::unique_ptr<MSR> Load(const std::string& fileName, std::string_view table, int mode, bool hangul) {
  auto msr = std::make_unique<MSR>();
  const std::string text = FileLoad(fileName, LineEndsToLF(table));
  std::string_view rest = text;
  for (;;) {
    const size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    const size_t tab = line.find('\t');
    const std::string_view first = line.substr(0, tab);
    std::string_view second;
    if (tab != std::string_view::npos) {
      second = line.substr(tab + 1);
      second = second.substr(0, second.find('\t'));
    }
    switch (mode) {
      case 0:
        if (LengthUTF8(second) > 1) msr->AddFirst(second, first);
        break;
      case 1:
        msr->AddStr(second, first);
        break;
      case 2:
        msr->AddStr(first, second);
        break;
    }
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  if (hangul) LoadHangul(*msr, mode);
  msr->Dictionary()->Compress();
  return msr;
}

std::string FileLoad(const std::string& fileName, std::string_view fallback) {
  const FolderItem item = SpecialFolder::ApplicationFolder().Child(fileName);
  Quibbet text = QuibbetOfFile(item.Path());
  if (IsEmpty(text)) return std::string(fallback);
  return std::move(text).TakeString();
}

// ---------------------------------------------------------------------------------------------------------------
// The tables of the run

namespace {

class NFCShortcut;

// One table slot: built once under the lock, then read without it.
template <class T>
struct Slot {
  std::atomic<T*> ready{nullptr};
  std::unique_ptr<T> owner;

  template <class Make>
  const T& Get(std::mutex& lock, Make make) {
    if (T* t = ready.load(std::memory_order_acquire)) return *t;
    std::lock_guard<std::mutex> guard(lock);
    if (!owner) {
      owner = make();
      ready.store(owner.get(), std::memory_order_release);
    }
    return *owner;
  }
  void Reset() {
    ready.store(nullptr);
    owner.reset();
  }
};

struct Tables {
  std::mutex lock;
  Slot<MSR> decomp, comp, classes;
  Slot<bool> decompInStep;
};

Tables& TheTables() {
  static Tables t;
  return t;
}

}  // namespace

const MSR& DecompTable() {
  Tables& t = TheTables();
  return t.decomp.Get(t.lock, [] { return Load("zeq_Decomp", BuiltInDecompTable(), 2, true); });
}

// Whether each key of the decomposition table is one character whose decomposition differs from it within
// the bytes of both: then text and its decomposition agree byte for byte up to where a decomposition changes
// the character it begins at.
bool DecompositionsShowWhereTheyBegin() {
  Tables& t = TheTables();
  const MSR::Dict& table = *DecompTable().Dictionary();
  return t.decompInStep.Get(t.lock, [&table] {
    bool inStep = true;
    for (const auto& [key, value] : table.Entries()) {
      const std::string_view v = value.View();
      const size_t common = std::min(key.size(), v.size());
      if (key.empty()) continue;
      if (UTF8Char(Bytes(key), Bytes(key) + key.size()) != key.size() || key.compare(0, common, v.substr(0, common)) == 0)
        inStep = false;
    }
    return std::make_unique<bool>(inStep);
  });
}

const MSR& CompTable() {
  Tables& t = TheTables();
  return t.comp.Get(t.lock, [] { return Load("zeq_Decomp", BuiltInDecompTable(), 0, true); });
}

const QuibbetDictionary<Quibbet>& CompDict() {
  Tables& t = TheTables();
  return *t.classes.Get(t.lock, [] { return Load("zeq_Combiners", {}, 2, false); }).Dictionary();
}

// ---------------------------------------------------------------------------------------------------------------
// Normalisation

std::string Decompose(std::string_view data) {
  std::string out;
  if (!DecompTable().ReplaceAll(data, out)) out.assign(data);
  return out;
}

std::string Compose(std::string_view data) {
  std::string out;
  if (!CompTable().ReplaceAll(data, out)) out.assign(data);
  return out;
}

bool ReorderCombiners(std::string_view data, std::string& out) {
  if (data.empty()) return false;
  const Dict& dict = CompDict();
  if (dict.Count() == 0) return false;
  struct Combiner {
    uint32_t offset, length;
    uint8_t cls;
  };
  auto classOf = [](const Quibbet* value) { return value->Length() ? static_cast<uint8_t>(value->Bytes()[0]) : 0; };
  bool written = false;
  const size_t outStart = out.size();
  std::vector<Combiner> run;
  std::string sorted;
  size_t len = 0;
  const Quibbet* value = nullptr;
  size_t pos = FindAt(dict, data, 0, &len, &value);
  while (pos < data.size()) {
    // The run of keys that follow one another without a gap; a single key is never moved.
    run.clear();
    bool disorder = false;
    uint8_t last = 0;
    size_t at = pos;
    for (;;) {
      const uint8_t cls = classOf(value);
      if (cls < last) disorder = true;
      last = cls;
      run.push_back({static_cast<uint32_t>(at - pos), static_cast<uint32_t>(len), cls});
      at += len;
      const size_t nextLen = MatchAt(dict, data, at, &value);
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
      std::copy(sorted.begin(), sorted.end(), out.begin() + static_cast<std::ptrdiff_t>(outStart + pos));
    }
    pos = FindAt(dict, data, at, &len, &value);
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

// NFC character by character. The text falls into segments that each begin with a "starter": a character
// whose decomposition begins with a character that no composition key holds after its first character and
// that no combining-class key holds at all. No match of any of the three tables can cross the start of a
// segment, so NFC of the text is NFC of each segment in turn. A segment of one character takes its NFC from
// a table made with the tables, and only longer segments go through the tables themselves; characters that
// are stable starters (most of them) are not even looked at.
// This holds when every decomposition key is one whole character and every other key and every
// decomposition is whole characters (always so for the built-in table); otherwise NFC takes the plain way.
class NFCShortcut {
 public:
  enum : uint8_t { kStarter = 1, kStable = 2 };  // kStable: NFC of the character alone is the character

  NFCShortcut(const MSR& decompTable, const MSR& compTable, const Dict& classes) {
    const Dict& decomp = *decompTable.Dictionary();
    const Dict& comp = *compTable.Dictionary();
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
    for (const auto& [key, value] : decomp.Entries())
      if (UTF8Char(Bytes(key), Bytes(key) + key.size()) != key.size() || !wholeChars(value.View())) return;
    for (const auto& [key, value] : comp.Entries())
      if (!wholeChars(key)) return;
    for (const auto& [key, value] : classes.Entries())
      if (!wholeChars(key)) return;

    std::unordered_map<std::string, bool> special;  // character -> may not begin a segment
    for (const auto& [key, value] : comp.Entries())
      forEachChar(key, [&](std::string_view c, size_t k) {
        if (k > 0) special[std::string(c)] = true;
      });
    for (const auto& [key, value] : classes.Entries())
      forEachChar(key, [&](std::string_view c, size_t) { special[std::string(c)] = true; });
    for (const auto& [key, value] : decomp.Entries()) special.try_emplace(key, false);

    Scratch scratch;
    std::string value;
    for (const auto& [c, follower] : special) {
      const Quibbet* d = decomp.Find(c);
      const std::string_view first = d ? d->View() : std::string_view(c);
      const size_t len = UTF8Char(Bytes(first), Bytes(first) + first.size());
      auto it = len ? special.find(std::string(first.substr(0, len))) : special.end();
      const bool starter = len && (it == special.end() || !it->second);
      value.assign(1, '\0');
      NormalizeInto(c, true, scratch, value);
      value[0] = static_cast<char>((starter ? kStarter : 0) | (std::string_view(value).substr(1) == c ? kStable : 0));
      // A stable starter behaves as any character the tables do not know.
      if (value[0] != (kStarter | kStable)) chars_.Set(c, Quibbet(value));
    }
    chars_.Compress();
    usable_ = true;
  }

  bool Usable() const { return usable_; }

  // Appends NFC of data to out; false, leaving out untouched, when NFC gives data back unchanged.
  bool Apply(std::string_view data, std::string& out) const {
    const size_t n = data.size();
    bool written = false;
    size_t copied = 0;
    auto put = [&](size_t from, size_t to, std::string_view replacement) {
      if (!written) {
        out.reserve(out.size() + n + n / 16);
        written = true;
      }
      out.append(data.substr(copied, from - copied));
      out.append(replacement);
      copied = to;
    };
    auto nonStarterAt = [&](size_t pos) {
      const Quibbet* v = nullptr;
      return MatchAt(chars_, data, pos, &v) && !(v->Bytes()[0] & kStarter);
    };
    Scratch scratch;
    std::string segment;
    const Quibbet* value = nullptr;
    size_t len = 0;
    // Only the characters in chars_ need a look; everything between them stays as it is.
    for (size_t pos = 0, at; (at = FindAt(chars_, data, pos, &len, &value)) < n;) {
      size_t start;
      if (value->Bytes()[0] & kStarter) {
        if (!nonStarterAt(at + len)) {
          put(at, at + len, value->View().substr(1));
          pos = at + len;
          continue;
        }
        start = at;
      } else {
        start = PreviousChar(Bytes(data), pos, at);
      }
      size_t end = at + len;
      while (end < n && nonStarterAt(end)) end += MatchAt(chars_, data, end, nullptr);
      segment.clear();
      NormalizeInto(data.substr(start, end - start), true, scratch, segment);
      if (segment != data.substr(start, end - start)) put(start, end, segment);
      pos = end;
    }
    if (!written) return false;
    out.append(data.substr(copied));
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

  Dict chars_;  // the characters that need a look: flags byte, then NFC of the character alone
  bool usable_ = false;
};

std::mutex shortcutLock;
Slot<NFCShortcut> shortcut;

// Built after the three tables, from them.
const NFCShortcut& Shortcut() {
  const MSR &decomp = DecompTable(), &comp = CompTable();
  const Dict& classes = CompDict();
  return shortcut.Get(shortcutLock, [&] { return std::make_unique<NFCShortcut>(decomp, comp, classes); });
}

}  // namespace

std::string NFDBytes(std::string_view data, bool* reordered) {
  std::string decomposed;
  const bool changed = DecompTable().ReplaceAll(data, decomposed);
  const std::string_view text = changed ? std::string_view(decomposed) : data;
  std::string sorted;
  const bool moved = ReorderCombiners(text, sorted);
  if (reordered) *reordered = moved;
  if (moved) return sorted;
  return changed ? std::move(decomposed) : std::string(data);
}

int64_t CountDecomposedInto(std::string_view data, std::string_view nfd, bool reordered,
                            const std::vector<std::pair<size_t, size_t>>& ranges) {
  DecomposedCount count(data, nfd, reordered);
  for (const auto& [first, last] : ranges) count.Add(first, last);
  return count.Total();
}

void DecomposedCount::NextMatch() {
  const quibbet_detail::KeyTrie& trie = table_->Trie();
  const uint8_t* const begin = Bytes(data_);
  const uint8_t* const end = begin + data_.size();
  if (inStep_) {
    // The next decomposition begins at the character where the text and its decomposition part.
    const uint8_t* a = begin + dp_;
    const uint8_t* b = Bytes(nfd_) + np_;
    const size_t n = std::min(data_.size() - dp_, nfd_.size() - np_);
    size_t k = 0;
    for (uint64_t x, y; k + 8 <= n; k += 8) {
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
      if (x != y) break;
    }
    while (k < n && a[k] == b[k]) ++k;
    if (k == n && data_.size() - dp_ == nfd_.size() - np_) {
      matchAt_ = data_.size();
      matchLen_ = matchOut_ = 0;
      return;
    }
    size_t at = dp_ + k;
    while (at > dp_ && dp_ + k - at < 3 && (begin[at] & 0xC0) == 0x80) --at;
    int32_t id = -1;
    if (k < n) {
      if (const size_t len = trie.Longest(begin + at, end, &id)) {
        matchAt_ = at;
        matchLen_ = len;
        matchOut_ = table_->ValueOfId(id).View().size();
        return;
      }
    }
    inStep_ = false;  // not the text's decomposition after all: walked as NFDBytes walks it
  }
  // As MSR::EachMatch walks.
  int32_t id = -1;
  const uint8_t* at = trie.Empty() ? end : trie.Find(begin + dp_, end, &matchLen_, &id);
  matchAt_ = static_cast<size_t>(at - begin);
  matchOut_ = at < end ? table_->ValueOfId(id).View().size() : 0;
}

size_t DecomposedCount::CharEnd(size_t at, size_t lo, size_t hi) const {
  const uint8_t* const b = Bytes(nfd_);
  auto follows = [b](size_t i) { return (b[i] & 0xC0) == 0x80; };
  // A byte that is no continuation byte begins a character wherever the reading stands, so the character
  // holding `at` begins at most three continuation bytes before it.
  size_t q = at;
  while (q > lo && at - q < 3 && follows(q)) --q;
  if (!follows(q)) {
    const size_t len = std::max<size_t>(1, UTF8Char(b + q, b + hi));
    if (q + len > at) return q + len;
  }
  return at + 1;
}

void DecomposedCount::Add(size_t first, size_t last) {
  last = std::min(last, nfd_.size());
  first = std::max(first, counted_);
  if (!reordered_ && !table_ && first < last) {
    table_ = DecompTable().Dictionary().get();
    inStep_ = DecompositionsShowWhereTheyBegin();
    NextMatch();
  }
  while (first < last) {
    size_t end;
    if (reordered_) {
      end = CharEnd(first, 0, nfd_.size());
    } else {
      // What lies before the next decomposition stands for itself.
      const size_t stretchEnd = np_ + (matchAt_ - dp_);
      if (first < stretchEnd) {
        end = CharEnd(first, np_, stretchEnd);
      } else {
        if (first < stretchEnd + matchOut_) ++count_;
        counted_ = stretchEnd + matchOut_;
        np_ = counted_;
        dp_ = matchAt_ + matchLen_;
        if (dp_ >= data_.size() && matchLen_ == 0) return;
        NextMatch();
        first = std::max(first, counted_);
        continue;
      }
    }
    ++count_;
    counted_ = end;
    first = end;
  }
}

Quibbet NFD(const Quibbet& data) {
  if (IsEmpty(data)) return Quibbet::Empty();
  return Quibbet(NFDBytes(data.View()));
}

Quibbet NFC(const Quibbet& data) {
  if (IsEmpty(data)) return Quibbet::Empty();
  const NFCShortcut& s = Shortcut();
  std::string out;
  if (s.Usable()) {
    if (!s.Apply(data.View(), out)) out.assign(data.View());
  } else {
    Scratch scratch;
    NormalizeInto(data.View(), true, scratch, out);
  }
  return Quibbet(std::move(out));
}

void Release() {
  {
    std::lock_guard<std::mutex> guard(shortcutLock);
    shortcut.Reset();
  }
  Tables& t = TheTables();
  std::lock_guard<std::mutex> guard(t.lock);
  t.decomp.Reset();
  t.decompInStep.Reset();
  t.comp.Reset();
  t.classes.Reset();
}

}  // namespace UnicodeStuff
