#include "platform/EncodeSubstitute.h"

#include <unicode/ucnv_cb.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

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

bool HasJisVariants(const TextEncoding* e) {
  // DOS Japanese, ShiftJIS, EUC JP, ISO 2022 JP and ISO 2022 JP 2.
  switch (e->base) {
    case 0x420:
    case 0xA01:
    case 0x920:
    case 0x820:
    case 0x821:
      return true;
    default:
      return false;
  }
}

FromUnicodeSubstitute::FromUnicodeSubstitute(const TextEncoding* target, UConverter* cnv, int64_t* count)
    : count_(count), cnv_(cnv), icuName_(target->icuName), jis_(HasJisVariants(target)) {}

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
    return true;
  }
  return false;
}

void FromUnicodeSubstitute::Callback(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                                     UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* self = static_cast<FromUnicodeSubstitute*>(const_cast<void*>(context));
  if (reason == UCNV_UNASSIGNED && !self->writingTwin_ && self->WriteTwin(args, codePoint, err)) return;
  ++*self->count_;
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteSub(args, 0, err);
}
