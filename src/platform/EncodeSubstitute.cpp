#include "platform/EncodeSubstitute.h"

#include <unicode/ucnv_cb.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/TextEncoding.h"

namespace {

struct USetCloser {
  void operator()(USet* s) const { uset_close(s); }
};

// Pairs that JIS X 0208 holds as one character and that the Japanese tables map to either code.
constexpr UChar32 kJisVariants[][2] = {
    {0x301C, 0xFF5E},  // wave dash, fullwidth tilde
    {0x2016, 0x2225},  // double vertical line, parallel to
    {0x2212, 0xFF0D},  // minus sign, fullwidth hyphen-minus
    {0x2014, 0x2015},  // em dash, horizontal bar
    {0x00A2, 0xFFE0},  // cent sign
    {0x00A3, 0xFFE1},  // pound sign
    {0x00AC, 0xFFE2},  // not sign
};

// The single code point that unorm2 makes of c, or -1 when it makes several or none.
UChar32 SingleOf(const UNormalizer2* n, UChar32 c) {
  UChar in[2];
  int32_t len = 0;
  U16_APPEND_UNSAFE(in, len, c);
  UChar out[8];
  UErrorCode err = U_ZERO_ERROR;
  int32_t m = unorm2_normalize(n, in, len, out, 8, &err);
  if (U_FAILURE(err) || m == 0) return -1;
  UChar32 r;
  int32_t i = 0;
  U16_NEXT(out, i, m, r);
  return i == m ? r : -1;
}

// A full- or half-width character's own form, or -1.
UChar32 WidthOwnForm(UChar32 c) {
  int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
  if (type != U_DT_WIDE && type != U_DT_NARROW) return -1;
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
  if (U_FAILURE(err)) return -1;
  UChar raw[8];
  int32_t m = unorm2_getRawDecomposition(nfkc, c, raw, 8, &err);
  if (U_FAILURE(err) || m <= 0) return -1;
  UChar32 r;
  int32_t i = 0;
  U16_NEXT(raw, i, m, r);
  return i == m ? r : -1;
}

// For each character that has some, the characters that are it in another form: its own form first
// (of a full- or half-width character; the one character that NFC makes of it, as for the ohm and
// angstrom signs), then the forms that stand for it (the ano teleia for the middle dot). Built once.
const std::unordered_map<UChar32, std::vector<UChar32>>& OtherForms() {
  static const auto* forms = [] {
    auto* m = new std::unordered_map<UChar32, std::vector<UChar32>>;
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&err);
    std::vector<std::pair<UChar32, UChar32>> own;  // a character and its own form
    auto scan = [&](UChar32 from, UChar32 to) {
      for (UChar32 c = from; c < to; ++c) {
        UChar32 width = WidthOwnForm(c);
        if (width >= 0) own.emplace_back(c, width);
        // Only a character with a canonical decomposition can compose to another single one.
        UErrorCode rawErr = U_ZERO_ERROR;
        bool decomposes = U_SUCCESS(err) && unorm2_getRawDecomposition(nfd, c, nullptr, 0, &rawErr) >= 0;
        UChar32 single = decomposes ? SingleOf(nfc, c) : -1;
        if (single >= 0 && single != c) own.emplace_back(c, single);
      }
    };
    // Width forms lie in the BMP; canonical singletons there and among the compatibility ideographs.
    scan(0, 0x10000);
    scan(0x2F800, 0x2FA20);
    for (const auto& [c, form] : own) (*m)[c].push_back(form);
    for (const auto& [c, form] : own) (*m)[form].push_back(c);
    return m;
  }();
  return *forms;
}

}  // namespace

const USet* RoundTripSet(UConverter* cnv, const std::string& icuName) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<USet, USetCloser>> sets;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = sets.find(icuName);
  if (it != sets.end()) return it->second.get();
  std::unique_ptr<USet, USetCloser> set(uset_openEmpty());
  UErrorCode err = U_ZERO_ERROR;
  ucnv_getUnicodeSet(cnv, set.get(), UCNV_ROUNDTRIP_SET, &err);
  if (U_FAILURE(err)) uset_clear(set.get());
  uset_freeze(set.get());
  return sets.emplace(icuName, std::move(set)).first->second.get();
}

const USet* SilentFallbackSet(UConverter* cnv, const std::string& icuName) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<USet, USetCloser>> sets;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = sets.find(icuName);
  if (it == sets.end()) {
    std::unique_ptr<USet, USetCloser> set(uset_openEmpty()), roundTrip(uset_openEmpty());
    UErrorCode err = U_ZERO_ERROR;
    ucnv_getUnicodeSet(cnv, set.get(), UCNV_ROUNDTRIP_AND_FALLBACK_SET, &err);
    ucnv_getUnicodeSet(cnv, roundTrip.get(), UCNV_ROUNDTRIP_SET, &err);
    uset_removeAll(set.get(), roundTrip.get());
    std::unique_ptr<USet, USetCloser> privateUse(uset_openEmpty());
    uset_addRange(privateUse.get(), 0xE000, 0xF8FF);
    uset_addRange(privateUse.get(), 0xF0000, 0x10FFFF);
    uset_retainAll(set.get(), privateUse.get());
    if (U_FAILURE(err)) uset_clear(set.get());
    uset_freeze(set.get());
    it = sets.emplace(icuName, std::move(set)).first;
  }
  return uset_isEmpty(it->second.get()) ? nullptr : it->second.get();
}

int64_t CountIn(std::string_view utf8, const USet* set) {
  int64_t n = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t size = utf8.size();
  // Only bytes from the lead of the set's first character on are read (continuations come below leads).
  const UChar32 first = uset_charAt(set, 0);
  if (first < 0) return 0;
  const uint8_t from = first < 0x80 ? static_cast<uint8_t>(first) : first < 0x800 ? static_cast<uint8_t>(0xC0 | first >> 6)
                       : first < 0x10000 ? static_cast<uint8_t>(0xE0 | first >> 12) : static_cast<uint8_t>(0xF0 | first >> 18);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] < from) continue;
    UChar32 c;
    size_t at = i;
    U8_NEXT(p, at, size, c);
    if (c >= 0 && uset_contains(set, c)) ++n;
  }
  return n;
}

int SameCharacterTwins(UChar32 c, bool jisVariants, UChar32 twins[4]) {
  int n = 0;
  auto add = [&](UChar32 t) {
    if (t < 0 || t == c || n == 4) return;
    for (int i = 0; i < n; ++i)
      if (twins[i] == t) return;
    twins[n++] = t;
  };
  if (jisVariants) {
    for (const auto& pair : kJisVariants) {
      if (pair[0] == c) add(pair[1]);
      if (pair[1] == c) add(pair[0]);
    }
  }
  // The micro sign is the Greek mu of the code pages that hold only the letter.
  if (c == 0xB5) add(0x3BC);
  const auto& forms = OtherForms();
  auto it = forms.find(c);
  if (it != forms.end())
    for (UChar32 t : it->second) add(t);
  return n;
}

const std::vector<UChar32>& CharactersWithTwins() {
  static const auto* all = [] {
    auto* v = new std::vector<UChar32>{0xB5};
    for (const auto& pair : kJisVariants) v->insert(v->end(), {pair[0], pair[1]});
    for (const auto& [c, forms] : OtherForms()) v->push_back(c);
    return v;
  }();
  return *all;
}

bool HasJisVariants(const TextEncoding* e) {
  // DOS Japanese, ShiftJIS, EUC JP, ISO 2022 JP and ISO 2022 JP 2; Mac Japanese and the JIS X0208 sets
  // of 1978, 1983 and 1990.
  switch (e->base) {
    case 0x420:
    case 0xA01:
    case 0x920:
    case 0x820:
    case 0x821:
    case 0x1:
    case 0x621:
    case 0x622:
    case 0x624:
      return true;
    default:
      return false;
  }
}

bool ReadsBackAsItself(UChar32 c, std::u32string_view back, bool jisVariants) {
  if (back.size() == 1 && static_cast<UChar32>(back[0]) == c) return true;
  if (jisVariants && back.size() == 1)
    for (const auto& pair : kJisVariants)
      if ((pair[0] == c && pair[1] == static_cast<UChar32>(back[0])) ||
          (pair[1] == c && pair[0] == static_cast<UChar32>(back[0])))
        return true;
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
  if (U_FAILURE(err)) return false;
  auto decomposed = [&](const UChar32* chars, size_t n) {
    std::u16string in;
    for (size_t i = 0; i < n; ++i) {
      UChar units[2];
      int32_t len = 0;
      U16_APPEND_UNSAFE(units, len, chars[i]);
      in.append(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(len));
    }
    std::u16string out(in.size() * 4 + 16, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    int32_t m = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                 reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &e);
    out.resize(U_SUCCESS(e) ? static_cast<size_t>(m) : 0);
    return out;
  };
  std::vector<UChar32> backChars(back.begin(), back.end());
  std::u16string a = decomposed(&c, 1);
  return !a.empty() && a == decomposed(backChars.data(), backChars.size());
}

bool SetTwoByteSubstitute(UConverter* cnv) {
  if (ucnv_getMinCharSize(cnv) != 2) return false;
  UErrorCode err = U_ZERO_ERROR;
  UConverter* probe = ucnv_clone(cnv, &err);
  if (U_FAILURE(err)) return false;
  std::unique_ptr<UConverter, void (*)(UConverter*)> closer(probe, ucnv_close);
  ucnv_setFromUCallBack(probe, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  ucnv_setToUCallBack(probe, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) return false;
  char bytes[8];
  const UChar question = 0xFF1F;
  err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(probe, bytes, sizeof bytes, &question, 1, &err);
  if (U_SUCCESS(err) && n == 2) {
    ucnv_setSubstChars(cnv, bytes, 2, &err);
    return U_SUCCESS(err);
  }
  // The first pair of the GL rows that the set leaves unassigned.
  for (int lead = 0x21; lead < 0x7F; ++lead) {
    for (int trail = 0x21; trail < 0x7F; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      UChar out[4];
      err = U_ZERO_ERROR;
      ucnv_resetToUnicode(probe);
      ucnv_toUChars(probe, out, 4, pair, 2, &err);
      if (err != U_INVALID_CHAR_FOUND) continue;
      err = U_ZERO_ERROR;
      ucnv_setSubstChars(cnv, pair, 2, &err);
      return U_SUCCESS(err);
    }
  }
  return false;
}

FromUnicodeSubstitute::FromUnicodeSubstitute(const TextEncoding* target, UConverter* cnv, int64_t* count,
                                             int64_t* pending)
    : count_(count), pending_(pending), cnv_(cnv), icuName_(target->icuName), jis_(HasJisVariants(target)) {}

bool FromUnicodeSubstitute::Install(UConverter* cnv) {
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(cnv, Callback, this, nullptr, nullptr, &err);
  return U_SUCCESS(err);
}

bool FromUnicodeSubstitute::WriteTwin(UConverterFromUnicodeArgs* args, UChar32 c, UErrorCode* err) {
  UChar32 twins[4];
  int n = SameCharacterTwins(c, jis_, twins);
  if (n == 0) return false;
  if (!holds_) holds_ = RoundTripSet(cnv_, icuName_);
  for (int i = 0; i < n; ++i) {
    if (!uset_contains(holds_, twins[i])) continue;
    UChar units[2];
    int32_t len = 0;
    U16_APPEND_UNSAFE(units, len, twins[i]);
    const UChar* source = units;
    *err = U_ZERO_ERROR;
    // The twin goes through the converter itself, so a shifting encoding writes it in the right mode.
    writingTwin_ = true;
    ucnv_cbFromUWriteUChars(args, &source, units + len, 0, err);
    writingTwin_ = false;
    const char32_t back = static_cast<char32_t>(twins[i]);
    if (!ReadsBackAsItself(c, std::u32string_view(&back, 1), jis_)) ++*count_;
    return true;
  }
  return false;
}

void FromUnicodeSubstitute::Callback(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                                     UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* self = static_cast<FromUnicodeSubstitute*>(const_cast<void*>(context));
  if (reason == UCNV_UNASSIGNED && !self->writingTwin_ && self->WriteTwin(args, codePoint, err)) return;
  if (codePoint == 0xFFFD && self->pending_ && *self->pending_ > 0) --*self->pending_;
  else ++*self->count_;
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteSub(args, 0, err);
}
