#include "engine/TextEncodeByScript.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/BetterEncoding.h"
#include "engine/TEBS.h"
#include "engine/UnicodeStuff.h"
#include "helpers/WenlosHandyStuff.h"

namespace {

// U+FFFD REPLACEMENT CHARACTER.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Flags of what is written: not read back as what it was written for; reading it may run on past it.
constexpr uint8_t kLost = 1, kRunsOn = 2;
// Flags of what is read: U+FFFD, the substitute marker.
constexpr uint8_t kAsFFFD = 1, kAsMarker = 2;

inline const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The id of the table's key that is the whole of key.
int32_t IdOf(const MSR& table, std::string_view key) {
  int32_t id = -1;
  table.Dictionary()->Trie().Longest(Bytes(key), Bytes(key) + key.size(), &id);
  return id;
}

// The custom bytes as the table reads them, before the decomposition.
std::string ReadAlone(const MSR& table, std::string_view custom) {
  std::string back;
  if (!table.ReplaceAll(custom, back)) back.assign(custom);
  return back;
}

// Where decomposed, the text's decomposition, holds the stretches of the text; those that touch are one.
TextEncodeByScript::Stretches Decomposed(std::string_view text, std::string_view decomposed,
                                         TextEncodeByScript::Stretches stretches) {
  // A run of bytes read as replaced keeps one stretch, however long it is.
  size_t kept = 0;
  for (size_t i = 0; i < stretches.size(); ++i) {
    if (kept > 0 && stretches[kept - 1].second == stretches[i].first)
      stretches[kept - 1].second = stretches[i].second;
    else
      stretches[kept++] = stretches[i];
  }
  stretches.resize(kept);
  TextEncodeByScript::Follow(text, decomposed, stretches,
                             [](std::string_view piece) { return UnicodeStuff::NFDBytes(piece); });
  return stretches;
}

// Text read back stands for the decomposed text written when it is that text once decomposed, as
// CustomToUTF8 hands it out.
bool ReadsBackAs(std::string_view back, std::string_view written) {
  return back == written || UnicodeStuff::NFDBytes(back) == written;
}

}  // namespace

TextEncodeByScript::TextEncodeByScript(const String& name) : name(name) {}

TextEncodeByScript::TextEncodeByScript(const Quibbet& script, const String& name) : name(name) {
  Quibbet text = script;
  // Bytes read from a file carry no form of their own; a script is UTF-8 unless its mark says otherwise.
  if (text.UTF() == 0) text.SetUTF(8);
  text = text.Mid(text.EncodingReadBOM() + 1);
  WenlosHandyStuff::Assert(text.UTF() == 8, String("Bad Encoding!"));
  if (text.Verify() > 0) {
    WenlosHandyStuff::BeepBox(std::string_view("This file is damaged!"));
    return;
  }
  TEBS::Init();
  ToUni = std::make_unique<MSR>();
  FromUni = std::make_unique<MSR>();
  for (int b = 128; b <= 255; ++b) FromUni->AddStr(std::string(1, static_cast<char>(b)), kReplacement);

  Quibbet marker;  // the substitute marker, set by a line whose Unicode side is U+FFFD
  // What each key of ToUni is read as, by the entry that put it there last: kAsFFFD for a Unicode side,
  // kAsMarker for a byte no line maps, 0 for a custom side.
  std::map<std::string, uint8_t, std::less<>> readAs;
  const std::string_view all = text.View();
  size_t start = 0;
  for (;;) {
    const size_t lf = all.find('\n', start);
    const Quibbet line = TEBS::StripComment(text.Mid(static_cast<int64_t>(start) + 1,
                                                     lf == std::string_view::npos ? Quibbet::kToEnd
                                                                                  : static_cast<int64_t>(lf - start)));
    const std::string_view fields = line.View();
    const size_t eq1 = fields.find('=');
    std::string_view left = fields.substr(0, eq1), right;
    if (eq1 != std::string_view::npos) {
      right = fields.substr(eq1 + 1);
      right = right.substr(0, right.find('='));
    }
    const Quibbet L = TEBS::DecodeEntities(Quibbet(left).Trim());
    const Quibbet R = TEBS::DecodeEntities(Quibbet(right).Trim());
    if (!IsEmpty(L) || !IsEmpty(R)) {
      if (R == kReplacement) marker = L;
      const Quibbet Lb = L.ConvertTo(0, true);
      if (marker != nullptr) FromUni->AddStr(Lb.View(), marker.View());
      FromUni->AddStr(R.View(), Lb.View());
      ToUni->AddStr(R.View(), kReplacement);
      readAs[std::string(R.View())] = kAsFFFD;
      ToUni->AddStr(Lb.View(), R.View());
      readAs[std::string(Lb.View())] = 0;
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  if (marker != nullptr)
    for (int b = 128; b <= 255; ++b) {
      const std::string byte(1, static_cast<char>(b));
      if (ToUni->Dictionary()->HasKey(byte)) continue;
      ToUni->AddStr(byte, marker.View());
      readAs[byte] = kAsMarker;
    }
  if (marker != nullptr) marker_.assign(marker.View());
  ToUni->Dictionary()->Compress();
  FromUni->Dictionary()->Compress();

  // Where reading back may run on: the beginnings of the longer keys of ToUni.
  shortStarts_.assign(256 + 256 * 256, false);
  for (const auto& entry : ToUni->Dictionary()->Entries()) {
    const std::string_view key = entry.first;
    if (key.size() < 2) continue;
    for (size_t n = 1; n < key.size(); ++n) keyBeginnings_.insert(key.substr(0, n));
    shortStarts_[static_cast<uint8_t>(key[0])] = true;
    shortStarts_[256 + static_cast<size_t>(static_cast<uint8_t>(key[0])) * 256 + static_cast<uint8_t>(key[1])] = true;
  }
  read_.assign(static_cast<size_t>(ToUni->Count()), 0);
  for (const auto& [key, as] : readAs)
    if (!key.empty()) read_[static_cast<size_t>(IdOf(*ToUni, key))] = as;

  // A key of FromUni is written as itself when its custom bytes, read alone, read back as it; so is a byte
  // passed through as it is. Where reading may run on past the bytes written, what follows decides.
  write_.assign(static_cast<size_t>(FromUni->Count()), 0);
  for (const auto& [key, value] : FromUni->Dictionary()->Entries()) {
    if (key.empty()) continue;
    uint8_t& flags = write_[static_cast<size_t>(IdOf(*FromUni, key))];
    if (!ReadsBackAs(ReadAlone(*ToUni, value.View()), key)) flags |= kLost;
    if (RunsOn(value.View())) flags |= kRunsOn;
  }
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    if (FromUni->Dictionary()->HasKey(byte)) continue;  // never passed through
    uint8_t& flags = pass_[static_cast<size_t>(b)];
    if (!ReadsBackAs(ReadAlone(*ToUni, byte), byte)) flags |= kLost;
    if (RunsOn(byte)) flags |= kRunsOn;
    passLooked_ = passLooked_ || flags;
  }
}

bool TextEncodeByScript::ReadingMayRunOn(std::string_view tail) const {
  if (tail.size() == 1) return shortStarts_[static_cast<uint8_t>(tail[0])];
  return KeyMayStartWith(tail[0], tail[1]) && keyBeginnings_.count(tail) > 0;
}

bool TextEncodeByScript::KeyMayStartWith(char first, char second) const {
  return shortStarts_[256 + static_cast<size_t>(static_cast<uint8_t>(first)) * 256 + static_cast<uint8_t>(second)];
}

bool TextEncodeByScript::RunsOn(std::string_view custom) const {
  const quibbet_detail::KeyTrie& trie = ToUni->Dictionary()->Trie();
  for (size_t p = 0; p < custom.size();) {
    if (ReadingMayRunOn(custom.substr(p))) return true;
    int32_t id = -1;
    p += std::max<size_t>(1, trie.Longest(Bytes(custom) + p, Bytes(custom) + custom.size(), &id));
  }
  return false;
}

TextEncodeByScript::~TextEncodeByScript() = default;

bool TextEncodeByScript::Valid() const { return ToUni && FromUni; }

void TextEncodeByScript::Follow(std::string_view before, std::string_view after, Stretches& stretches,
                                const std::function<std::string(std::string_view)>& step) {
  if (stretches.empty() || before == after) return;
  auto holds = [&](size_t at, std::string_view text) {
    return at <= after.size() && after.substr(at, text.size()) == text;
  };
  // Two passes, the parts made again in the second, so that a text with many stretches needs no room
  // beyond them.
  bool partByPart = true;
  size_t from = 0, to = 0;
  for (const auto& [begin, end] : stretches) {
    for (const std::string_view part : {before.substr(from, begin - from), before.substr(begin, end - begin)}) {
      const std::string made = step(part);
      partByPart = partByPart && holds(to, made);
      to += made.size();
    }
    if (!partByPart) break;
    from = end;
  }
  if (partByPart) {
    const std::string rest = step(before.substr(from));
    partByPart = holds(to, rest) && to + rest.size() == after.size();
  }
  size_t kept = 0;
  size_t at = 0;  // where the one before ends in after
  from = to = 0;
  for (size_t i = 0; i < stretches.size(); ++i) {
    const auto [begin, end] = stretches[i];  // read before a stretch kept is written over it
    to += step(before.substr(from, begin - from)).size();
    const std::string text = step(before.substr(begin, end - begin));
    size_t place = to;
    to += text.size();
    from = end;
    if (text.empty()) continue;
    if (!partByPart && (place < at || !holds(place, text))) place = after.find(text, at);
    if (place == std::string_view::npos) continue;
    stretches[kept++] = {place, place + text.size()};
    at = place + text.size();
  }
  stretches.resize(kept);
}

// The characters counted as not written as themselves, less those within stretches left out (of the
// decomposed text, as the ranges added are). The ranges come in order.
class TextEncodeByScript::Lost {
 public:
  Lost(std::string_view data, std::string_view nfd, bool reordered, Stretches leftOut)
      : count_(data, nfd, reordered), leftOut_(std::move(leftOut)) {}
  void Add(size_t first, size_t last) {
    while (first < last) {
      while (next_ < leftOut_.size() && leftOut_[next_].second <= first) ++next_;
      if (next_ == leftOut_.size() || leftOut_[next_].first >= last) {
        count_.Add(first, last);
        return;
      }
      if (leftOut_[next_].first > first) count_.Add(first, leftOut_[next_].first);
      first = leftOut_[next_].second;
    }
  }
  int64_t Total() const { return count_.Total(); }

 private:
  UnicodeStuff::DecomposedCount count_;
  const Stretches leftOut_;
  size_t next_ = 0;  // the first stretch left out that may still matter
};

struct TextEncodeByScript::Across {
  // Each piece written since WriteAcross began: where it ends in decomposed and in what is written, and
  // its flags when written alone.
  struct Piece {
    size_t d, c;
    uint8_t flags;
  };
  std::vector<Piece> pieces;
  std::string back;  // what the stretch being read reads as
};

String TextEncodeByScript::CustomToUTF8(const String& s, Unread* unread) const {
  std::string utf8;
  bool mapped = false;
  Stretches made;  // where utf8 holds what was counted, when asked
  if (ToUni && unread) {
    const std::string_view in = s.View();
    quibbet_detail::Sink out(utf8, in.size() + in.size() / 8);
    size_t copied = 0;
    int64_t counts[3] = {};  // by what the key is read as
    mapped = ToUni->EachMatch(in, [&](size_t at, size_t length, std::string_view value, const Quibbet*, int32_t id) {
      out.Put(in.data() + copied, at - copied);
      out.Put(value.data(), value.size());
      ++counts[read_[static_cast<size_t>(id)]];
      copied = at + length;
    });
    out.Put(in.data() + copied, in.size() - copied);
    out.Finish();
    unread->asFFFD += counts[kAsFFFD];
    unread->asMarker += counts[kAsMarker];
    // Read again for the places, which are seldom asked for and seldom there: the reading above stays lean.
    if (unread->where && counts[kAsFFFD] + counts[kAsMarker] > 0) {
      size_t written = 0;
      copied = 0;
      ToUni->EachMatch(in, [&](size_t at, size_t length, std::string_view value, const Quibbet*, int32_t id) {
        written += at - copied;
        if (read_[static_cast<size_t>(id)] && !value.empty()) made.emplace_back(written, written + value.size());
        written += value.size();
        copied = at + length;
      });
    }
  } else if (ToUni) {
    mapped = ToUni->ReplaceAll(s.View(), utf8);
  }
  String decomposed(UnicodeStuff::NFDBytes(mapped ? std::string_view(utf8) : s.View()), Encodings::UTF8());
  if (!made.empty()) {
    made = Decomposed(utf8, decomposed.View(), std::move(made));
    unread->where->insert(unread->where->end(), made.begin(), made.end());
  }
  return decomposed;
}

String TextEncodeByScript::UTF8ToCustom(const String& s, int64_t* replaced) const {
  return WriteCounting(s, replaced, nullptr);
}

String TextEncodeByScript::UTF8ToCustomLeavingOut(const String& s, int64_t* replaced, Stretches leftOut) const {
  // Without tables of its own an encoding writes and counts in its own way.
  if (!FromUni || leftOut.empty()) return UTF8ToCustom(s, replaced);
  return WriteCounting(s, replaced, &leftOut);
}

String TextEncodeByScript::WriteCounting(const String& s, int64_t* replaced, Stretches* leftOut) const {
  bool reordered = false;
  std::string decomposed = UnicodeStuff::NFDBytes(s.View(), &reordered);
  if (!FromUni) return String(std::move(decomposed));
  std::string custom;
  if (!replaced) {
    if (!FromUni->ReplaceAll(decomposed, custom)) return String(std::move(decomposed));
    return String(std::move(custom));
  }
  if (leftOut) {
    Lost lost(s.View(), decomposed, reordered, Decomposed(s.View(), decomposed, std::move(*leftOut)));
    return WriteCounted(decomposed, lost, replaced);
  }
  UnicodeStuff::DecomposedCount lost(s.View(), decomposed, reordered);
  return WriteCounted(decomposed, lost, replaced);
}

template <class Count>
String TextEncodeByScript::WriteCounted(std::string_view in, Count& lost, int64_t* replaced) const {
  std::string custom;
  Across room;
  quibbet_detail::Sink out(custom, in.size() + in.size() / 8);
  // Each piece written (a key's custom bytes, or a byte passed through as no key begins there) is judged
  // alone, as reading back stands where writing does; where reading may run on past a piece, WriteAcross
  // goes on until the two meet again.
  size_t d = 0;  // where writing stands
  // Kept in locals: what is written could otherwise be taken to change them.
  const uint8_t* const writeFlags = write_.data();
  const uint8_t* const passFlags = passLooked_ ? pass_.data() : nullptr;
  auto passTo = [&](size_t last) {
    while (d < last) {
      size_t passed = last;
      if (passFlags)
        for (passed = d; passed < last; ++passed) {
          const uint8_t flags = passFlags[static_cast<uint8_t>(in[passed])];
          // Reading runs on past a byte only into a byte that, with it, begins a longer key.
          if ((flags & kRunsOn) && (passed + 1 == last || KeyMayStartWith(in[passed], in[passed + 1]))) break;
          if (flags & kLost) lost.Add(passed, passed + 1);
        }
      out.Put(in.data() + d, passed - d);
      d = passed;
      if (d < last) d = WriteAcross(in, d, out, lost, room);
    }
  };
  FromUni->EachMatch(in, [&](size_t at, size_t length, std::string_view value, const Quibbet*, int32_t id) {
    passTo(at);
    if (at < d) return;  // written already, where reading ran on
    const uint8_t flags = writeFlags[id];
    if (flags & kRunsOn) {
      d = WriteAcross(in, d, out, lost, room);
      return;
    }
    if (flags & kLost) lost.Add(at, at + length);
    out.Put(value.data(), value.size());
    d = at + length;
  });
  passTo(in.size());
  out.Finish();
  *replaced += lost.Total();
  return String(std::move(custom));
}

template <class Count>
size_t TextEncodeByScript::WriteAcross(std::string_view decomposed, size_t d, quibbet_detail::Sink& out, Count& lost,
                                       Across& room) const {
  const quibbet_detail::KeyTrie& writing = FromUni->Dictionary()->Trie();
  const quibbet_detail::KeyTrie& reading = ToUni->Dictionary()->Trie();
  const uint8_t* const end = Bytes(decomposed) + decomposed.size();
  auto& pieces = room.pieces;
  std::string& back = room.back;
  pieces.clear();
  back.clear();
  auto writeOne = [&] {
    int32_t id = -1;
    const size_t length = writing.Empty() ? 0 : writing.Longest(Bytes(decomposed) + d, end, &id);
    const uint8_t flags = length ? write_[static_cast<size_t>(id)] : pass_[static_cast<uint8_t>(decomposed[d])];
    out.Put(length ? FromUni->Dictionary()->ValueOfId(id).View() : decomposed.substr(d, 1));
    d += std::max<size_t>(length, 1);
    pieces.push_back({d, out.Written().size(), flags});
  };
  size_t stretch = d;                // where the stretch being read began in decomposed
  size_t r = out.Written().size();  // where reading stands in what is written
  size_t first = 0, next = 0;       // the stretch's first piece; the first piece whose end reading has not passed
  writeOne();
  for (;;) {
    // Enough is written for the longest key at r to be known.
    while (d < decomposed.size() && ReadingMayRunOn(out.Written().substr(r))) writeOne();
    const std::string_view custom = out.Written();
    int32_t id = -1;
    const size_t length = reading.Empty() ? 0 : reading.Longest(Bytes(custom) + r, Bytes(custom) + custom.size(), &id);
    back.append(length ? ToUni->Dictionary()->ValueOfId(id).View() : custom.substr(r, 1));
    r += std::max<size_t>(length, 1);
    while (pieces[next].c < r) ++next;
    if (pieces[next].c > r) continue;
    // Writing and reading meet at r: the stretch is judged whole, and each piece written as nothing right
    // there on its own. A stretch of one piece was read as that piece alone is.
    for (std::string_view read = back; next < pieces.size() && pieces[next].c == r; first = ++next, read = {}) {
      const bool alone = first == next;
      if (alone ? (pieces[next].flags & kLost) : !ReadsBackAs(read, decomposed.substr(stretch, pieces[next].d - stretch)))
        lost.Add(stretch, pieces[next].d);
      stretch = pieces[next].d;
    }
    back.clear();
    if (next == pieces.size()) return d;
  }
}

BetterEncoding::BetterEncoding(std::shared_ptr<TextEncodeByScript> script) : CustomEnc(std::move(script)) {
  if (CustomEnc) NickName = CustomEnc->name;
  SanityCheck();
}
