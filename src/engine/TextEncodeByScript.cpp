#include "engine/TextEncodeByScript.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/BetterEncoding.h"
#include "engine/TEBS.h"
#include "engine/UnicodeStuff.h"
#include "helpers/WenlosHandyStuff.h"

namespace {

// U+FFFD REPLACEMENT CHARACTER.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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
      ToUni->AddStr(Lb.View(), R.View());
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  if (marker != nullptr)
    for (int b = 128; b <= 255; ++b) {
      const std::string byte(1, static_cast<char>(b));
      if (!ToUni->Dictionary()->HasKey(byte)) ToUni->AddStr(byte, marker.View());
    }
  ToUni->Dictionary()->Compress();
  FromUni->Dictionary()->Compress();

  // A character is written as itself when its custom bytes read back as it, decomposed as CustomToUTF8
  // hands it out. Decomposing can make a difference only where what is read back holds more than ASCII
  // and the key is whole UTF-8; elsewhere the tables are not needed, nor built.
  auto readsBackAs = [this](std::string_view custom, std::string_view utf8) {
    std::string back;
    if (!ToUni->ReplaceAll(custom, back)) back.assign(custom);
    if (back == utf8) return true;
    const bool ascii = std::all_of(back.begin(), back.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    return !ascii && Quibbet(utf8).Verify() == 0 && UnicodeStuff::NFDBytes(back) == utf8;
  };
  for (const auto& [key, value] : FromUni->Dictionary()->Entries())
    if (!readsBackAs(value.View(), key)) lost_.insert(&value);
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    lostAsIs_[static_cast<size_t>(b)] = !readsBackAs(byte, byte);
  }
}

TextEncodeByScript::~TextEncodeByScript() = default;

bool TextEncodeByScript::Valid() const { return ToUni && FromUni; }

String TextEncodeByScript::CustomToUTF8(const String& s) const {
  std::string utf8;
  const bool mapped = ToUni && ToUni->ReplaceAll(s.View(), utf8);
  return String(UnicodeStuff::NFDBytes(mapped ? std::string_view(utf8) : s.View()), Encodings::UTF8());
}

String TextEncodeByScript::UTF8ToCustom(const String& s, int64_t* replaced) const {
  bool reordered = false;
  std::string decomposed = UnicodeStuff::NFDBytes(s.View(), &reordered);
  if (!FromUni) return String(std::move(decomposed));
  std::string custom;
  custom.reserve(decomposed.size() + decomposed.size() / 8);
  // The byte ranges of the decomposed text whose characters are not written as themselves.
  std::vector<std::pair<size_t, size_t>> lost;
  auto lose = [&lost](size_t first, size_t last) {
    if (!lost.empty() && lost.back().second >= first)
      lost.back().second = std::max(lost.back().second, last);
    else
      lost.emplace_back(first, last);
  };
  size_t copied = 0;
  // The bytes at which no key begins go as they are.
  auto passOn = [&](size_t last) {
    if (replaced)
      for (size_t i = copied; i < last; ++i)
        if (lostAsIs_[static_cast<uint8_t>(decomposed[i])]) lose(i, i + 1);
    custom.append(decomposed, copied, last - copied);
  };
  FromUni->EachMatch(decomposed, [&](size_t at, size_t length, std::string_view replacement, const Quibbet* stored) {
    passOn(at);
    custom.append(replacement);
    if (replaced && lost_.count(stored)) lose(at, at + length);
    copied = at + length;
  });
  passOn(decomposed.size());
  if (replaced) *replaced += UnicodeStuff::CountDecomposedInto(s.View(), decomposed, reordered, lost);
  return String(std::move(custom));
}

BetterEncoding::BetterEncoding(std::shared_ptr<TextEncodeByScript> script) : CustomEnc(std::move(script)) {
  if (CustomEnc) NickName = CustomEnc->name;
  SanityCheck();
}
