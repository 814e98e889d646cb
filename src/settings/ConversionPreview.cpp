#include "settings/ConversionPreview.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "engine/BetterEncodingStuff.h"
#include "helpers/TallowbyStuff.h"
#include "quibbet/FastString.h"
#include "quibbet/Quibbet.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

#ifdef __SSE2__
// Counts bytes 16 at a time: per lane, a byte counter that takes at most 255 blocks before it is added up.
class ByteCounter {
 public:
  // Counts the lanes of matches that are all ones.
  void Add(__m128i matches) {
    counts_ = _mm_sub_epi8(counts_, matches);
    if (++blocks_ == 255) Flush();
  }
  // The bytes of UTF-8 text that are not continuation bytes: signed, continuation bytes 0x80 to 0xBF are
  // the lowest values, -128 to -65.
  void AddLeadBytes(__m128i v) { Add(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0xBF)))); }
  int64_t Total() {
    Flush();
    return total_;
  }

 private:
  void Flush() {
    const __m128i sums = _mm_sad_epu8(counts_, _mm_setzero_si128());
    total_ += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    counts_ = _mm_setzero_si128();
    blocks_ = 0;
  }
  __m128i counts_ = _mm_setzero_si128();
  int blocks_ = 0;
  int64_t total_ = 0;
};
#endif

#ifdef __SSE2__
// The lanes that hold the high byte of a low surrogate of UTF-16: the high bytes are the even lanes in
// big-endian order, the odd ones in little-endian order.
__m128i LowSurrogateLanes(__m128i v, bool bigEndian) {
  const __m128i highs = bigEndian ? _mm_set1_epi16(0x00FF) : _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xFC)), low = _mm_set1_epi8(static_cast<char>(0xDC));
  return _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(v, top), low), highs);
}
#endif

// The low surrogates of the UTF-16 units from byte `from` (even) on.
int64_t CountLowSurrogates(const uint8_t* b, size_t from, size_t n, bool bigEndian) {
  int64_t count = 0;
  for (size_t i = from + (bigEndian ? 0 : 1); i < n; i += 2) count += (b[i] & 0xFC) == 0xDC;
  return count;
}

int64_t CountLeadBytes(const uint8_t* b, size_t from, size_t n) {
  int64_t count = 0;
  for (size_t i = from; i < n; ++i) count += (b[i] & 0xC0) != 0x80;
  return count;
}

// The same counts over a whole text, 16 bytes at a time.
int64_t LeadBytesIn(const uint8_t* b, size_t n) {
  size_t i = 0;
  int64_t count = 0;
#ifdef __SSE2__
  ByteCounter leads;
  for (; i + 16 <= n; i += 16) leads.AddLeadBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
  count = leads.Total();
#endif
  return count + CountLeadBytes(b, i, n);
}

int64_t LowSurrogatesIn(const uint8_t* b, size_t n, bool bigEndian) {
  size_t i = 0;
  int64_t count = 0;
#ifdef __SSE2__
  ByteCounter lows;
  for (; i + 16 <= n; i += 16) lows.Add(LowSurrogateLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), bigEndian));
  count = lows.Total();
#endif
  return count + CountLowSurrogates(b, i, n, bigEndian);
}

// Blanks the bytes as the map does. Most texts hold no control byte besides TAB, LF and CR, and a target's
// own UTF-16 or UTF-32 bytes hold zero bytes everywhere: for the map of control bytes, 16 bytes at a time
// are checked and, where they hold one, blanked at once, which is far cheaper than mapping every byte.
// In the same pass, with *characters, UTF-8 text is counted (control bytes are characters of their own);
// with *lows, the low surrogates of UTF-16 text in the byte order bigEndian (blanks are never part of one).
void ApplyMap(const QuibbetByteMap& map, uint8_t* b, size_t n, int64_t* characters, int64_t* lows = nullptr,
              bool bigEndian = true) {
  static const QuibbetByteMap controls = ConversionPreview::MakeRemoveLowBytes();
  if (!(map == controls)) {
    map.Apply(b, n);
    if (characters != nullptr) *characters = LeadBytesIn(b, n);
    if (lows != nullptr) *lows = LowSurrogatesIn(b, n, bigEndian);
    return;
  }
  size_t i = 0;
  if (characters != nullptr) *characters = 0;
  if (lows != nullptr) *lows = 0;
#ifdef __SSE2__
  const __m128i thirtyOne = _mm_set1_epi8(31);
  const __m128i zero = _mm_setzero_si128();
  const __m128i tab = _mm_set1_epi8(9), lf = _mm_set1_epi8(10), cr = _mm_set1_epi8(13);
  const __m128i blank = _mm_set1_epi8(32);
  ByteCounter leads, surrogates;
  for (; i + 16 <= n; i += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(b + i);
    const __m128i v = _mm_loadu_si128(at);
    if (characters != nullptr) leads.AddLeadBytes(v);
    if (lows != nullptr) surrogates.Add(LowSurrogateLanes(v, bigEndian));
    const __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(v, thirtyOne), zero);
    const __m128i kept = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr));
    const __m128i blanked = _mm_andnot_si128(kept, low);
    if (_mm_movemask_epi8(blanked) != 0) {
      _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(blanked, v), _mm_and_si128(blanked, blank)));
    }
  }
  if (characters != nullptr) *characters = leads.Total();
  if (lows != nullptr) *lows = surrogates.Total();
#endif
  map.Apply(b + i, n - i);
  if (characters != nullptr) *characters += CountLeadBytes(b, i, n);
  if (lows != nullptr) *lows += CountLowSurrogates(b, i, n, bigEndian);
}

// The library's tags of an encoding: {0, true} when it is not a Unicode form.
std::pair<int, bool> UnicodeTags(const TextEncoding* e) {
  const Quibbet tags = QuibbetFromString(String(std::string(), e));
  return {tags.UTF(), tags.BigEndian()};
}

}  // namespace

namespace ConversionPreview {

QuibbetByteMap MakeRemoveLowBytes() {
  FastString from;
  FastString to;
  for (int b = 31; b >= 0; --b) {
    if (b == 13 || b == 10 || b == 9) continue;
    from.AppendByte(static_cast<uint8_t>(b));
    to.AppendByte(32);
  }
  return QuibbetByteMap(from.ToQuibbet().View(), to.ToQuibbet().View());
}

bool Make(const BetterConverter& settings, const String& preview, bool partial, bool roundTrip,
          const QuibbetByteMap& removeLowBytes, BetterConvResult& data, KnownUTF8* known) {
  if (known != nullptr) *known = KnownUTF8();
  KnownUTF8 checked;
  data.Data = preview;
  data.ErrMsg = String();
  settings.Convert(data);
  data.ForceEncoding();
  if (data.HasError()) return false;
  if (roundTrip) {
    BetterConverter back(settings.pTo, BetterEncodingStuff::UTF8());
    back.Convert(data);
    // Out of memory on the way back leaves nothing to show: the preview fails as the conversion would.
    if (BetterConverter::LackedMemory(data)) return false;
    data.ForceEncoding();
    // A conversion between Unicode forms checks or makes valid UTF-8; blanks and the marker keep it so.
    checked.valid = settings.pTo->IsUTF() && !data.HasError();
  }
  std::string& bytes = data.Data.MutableBytes();
  uint8_t* b = reinterpret_cast<uint8_t*>(bytes.data());
  const auto [utf, bigEndian] = UnicodeTags(data.Data.Encoding());
  ApplyMap(removeLowBytes, b, bytes.size(), checked.valid ? &checked.characters : nullptr,
           utf == 16 ? &checked.lowSurrogates : nullptr, bigEndian);
  if (partial) {
    const std::string marker = std::string(EndOfLine) + "<end of preview>";
    data.Data += String::FromUTF8(marker);
    checked.characters += CountUTF8Characters(marker);
  }
  if (known != nullptr) *known = checked;
  return true;
}

std::string_view UTF8Form(String& text, std::string& storage, bool* valid) {
  *valid = false;
  const TextEncoding* tag = text.Encoding();
  if (tag == nullptr || tag == Encodings::UTF8()) return text.View();
  // The text's bytes are lent to the library for the conversion and given back: a long text is not copied.
  Quibbet unicode = QuibbetFromString(std::move(text));
  Quibbet utf8;
  int64_t bad = 1;
  if (unicode.UTF() != 0) utf8 = unicode.ConvertTo(8, true, &bad);
  text = String(std::move(unicode).TakeString(), tag);
  if (bad == 0) {
    storage = std::move(utf8).TakeString();
    *valid = true;
    return storage;
  }
  storage = text.ToUTF8();
  return storage;
}

bool PiecewiseUTF8::Start(String& text, int64_t lowSurrogates, int64_t* characters) {
  *this = PiecewiseUTF8();
  const TextEncoding* tag = text.Encoding();
  std::tie(utf_, bigEndian_) = UnicodeTags(tag);
  if (utf_ != 16 && utf_ != 32) return false;
  Quibbet unicode = QuibbetFromString(std::move(text));
  const bool valid = unicode.Verify() == 0;
  text = String(std::move(unicode).TakeString(), tag);
  if (!valid) return false;
  source_ = text.View();
  const auto* b = reinterpret_cast<const uint8_t*>(source_.data());
  const size_t n = source_.size();
  if (utf_ == 32) {
    *characters = static_cast<int64_t>(n / 4);
    return true;
  }
  // Valid UTF-16: every low surrogate ends a pair, so the characters are the units less the low surrogates.
  if (lowSurrogates < 0) lowSurrogates = LowSurrogatesIn(b, n, bigEndian_);
  *characters = static_cast<int64_t>(n / 2) - lowSurrogates;
  return true;
}

std::string_view PiecewiseUTF8::Upto(size_t bytes) {
  constexpr size_t kStep = 64 * 1024;
  while (utf8_.size() <= bytes && !Complete()) {
    size_t end = std::min(source_.size(), done_ + kStep);
    if (utf_ == 16 && end < source_.size()) {
      // A piece never ends between the two units of a surrogate pair.
      const auto high = static_cast<uint8_t>(source_[bigEndian_ ? end - 2 : end - 1]);
      if ((high & 0xFC) == 0xD8) end -= 2;
    }
    const Quibbet piece(source_.substr(done_, end - done_), utf_, bigEndian_);
    utf8_ += piece.ConvertTo(8, true).View();
    done_ = end;
  }
  return utf8_;
}

bool IsValidUTF8(std::string_view bytes) { return Quibbet(bytes, 8).Verify() == 0; }

int64_t CountUTF8Characters(std::string_view utf8) {
  return LeadBytesIn(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

size_t ChunkEnd(std::string_view utf8, size_t from, size_t want) {
  if (want == 0) want = 1;
  if (utf8.size() - from <= want) return utf8.size();
  const size_t limit = from + want;
  const size_t lf = utf8.rfind('\n', limit - 1);
  if (lf != std::string_view::npos && lf >= from) return lf + 1;
  const size_t cr = utf8.rfind('\r', limit - 1);
  if (cr != std::string_view::npos && cr >= from) return cr + 1 < utf8.size() && utf8[cr + 1] == '\n' ? cr + 2 : cr + 1;
  size_t end = limit;
  while (end > from && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80) --end;
  return end > from ? end : limit;
}

std::optional<std::string> LinesText(int32_t kind) {
  switch (kind) {
    case 0: return "The text has no lines.";
    case 1: return "The text has LF (Unix) line endings.";
    case 2: return "The text has CR (Mac) line endings.";
    case 3: return "The text has CRLF (Windows) line endings.";
    case -1: return "Mixed line endings found! This is usually bad.";
    default: return std::nullopt;
  }
}

std::vector<std::string> HistoryRows(std::string_view fileText) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t cr = fileText.find('\r'); cr != std::string_view::npos; cr = fileText.find('\r', start)) {
    rows.emplace_back(fileText.substr(start, cr - start));
    start = cr + 1;
  }
  return rows;
}

std::string HistoryFileText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    text += row;
    text += '\r';
  }
  return text;
}

std::optional<std::vector<CustomEncodingFile>> CustomEncodingFiles(const FolderItem& folder, std::string* why) {
  std::vector<CustomEncodingFile> files;
  if (!folder.Exists() || !folder.Directory()) return files;
  const std::optional<std::vector<FolderItem>> items = folder.List();
  if (!items) {
    if (why) *why = folder.LastError();
    return std::nullopt;
  }
  for (auto it = items->rbegin(); it != items->rend(); ++it) {
    const std::string name = it->NameBytes();
    if (TallowbyStuff::Suffix(Quibbet(name, 0, false)).View() != "enc") continue;
    files.push_back({*it, name.substr(0, name.size() - 4)});
  }
  return files;
}

}  // namespace ConversionPreview
