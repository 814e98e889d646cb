#include "engine/BetterConverter.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/BetterEncodingStuff.h"
#include "engine/TextEncodeByScript.h"
#include "engine/UnicodeStuff.h"
#include "quibbet/MSR.h"
#include "quibbet/Quibbet.h"

namespace {

// The platform encoding that tags the bytes of a UTF form.
const TextEncoding* TagOfForm(int32_t utf, bool bigEndian) {
  switch (utf) {
    case 8:
      return Encodings::UTF8();
    case 16:
      return bigEndian ? Encodings::UTF16BE() : Encodings::UTF16LE();
    case 32:
      return bigEndian ? Encodings::UTF32BE() : Encodings::UTF32LE();
    default:
      return nullptr;
  }
}

// The pipeline's UTF-8 entry: the registry's, or one of our own while the registry has none. The
// registry may have cached the automatic entry, which does not stay UTF-8; then ours serves.
const BetterEncoding* PivotUTF8() {
  BetterEncodingPtr e = BetterEncodingStuff::UTF8();
  if (e && e->UTF == 8) return e.get();
  static const BetterEncodingPtr own = std::make_shared<BetterEncoding>();
  return own.get();
}

// The length of a byte-order mark of the form's own width at the start of the bytes; 0 when there is
// none. A mark of another width is text like any other. UTF-16 takes its mark in either byte order, as
// the other order's mark is still a character (U+FFFE); in UTF-32 it is the unit 0xFFFE0000, which is
// no character, so only the form's own order is a mark and the other is checked as text.
int OwnMarkLength(std::string_view bytes, int32_t utf, bool bigEndian) {
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  switch (utf) {
    case 8:
      return starts("\xEF\xBB\xBF"sv) ? 3 : 0;
    case 16:
      return starts("\xFE\xFF"sv) || starts("\xFF\xFE"sv) ? 2 : 0;
    case 32:
      return starts(bigEndian ? "\0\0\xFE\xFF"sv : "\xFF\xFE\0\0"sv) ? 4 : 0;
    default:
      return 0;
  }
}

// The line ending of a line-processing choice; empty for none.
std::string_view LineEndingOf(int32_t lineProcessType) {
  switch (lineProcessType) {
    case 1: return "\r";
    case 2: return "\n";
    case 3: return "\r\n";
    default: return {};
  }
}

using Stretches = TextEncodeByScript::Stretches;

// What a source step wrote in place of bytes it counted as replaced: that many times the text. The target
// step does not count them again, so a file says the same whatever it is converted to.
struct Made {
  std::string_view text;
  int64_t times = 0;
};
constexpr std::string_view kFFFD = "\xEF\xBF\xBD";

// A custom source's step to UTF-8: each byte read as U+FFFD or as the substitute marker without a line
// saying so is counted, as a legacy source counts a byte its set does not define. Where the text holds
// them is added to *where when given.
std::array<Made, 2> ReadCustom(BetterConvResult& result, const BetterEncoding& entry, Stretches* where = nullptr) {
  TextEncodeByScript::Unread unread;
  unread.where = where;
  result.Data = entry.CustomEnc->CustomToUTF8(result.Data, &unread);
  result.Replacements += unread.asFFFD + unread.asMarker;
  return {Made{kFFFD, unread.asFFFD}, Made{entry.CustomEnc->Marker(), unread.asMarker}};
}

// How many replacements a legacy target counts for what the source made. Such a target judges each
// character by itself, so each piece counts there as it does taken alone.
int64_t CountedAgain(const std::array<Made, 2>& made, const BetterEncoding& to) {
  int64_t again = 0;
  for (const Made& m : made) {
    if (m.times == 0 || m.text.empty()) continue;
    int64_t once = 0;
    if (std::unique_ptr<TextConverter> converter = GetTextConverter(Encodings::UTF8(), to.InternalEnc()))
      converter->ConvertBytes(m.text, &once);
    again += m.times * once;
  }
  return again;
}

// The UTF-8 text decomposed, composed, or with its XML entities decoded.
std::string PostProcessed(int32_t postProcessType, std::string bytes) {
  Quibbet text(std::move(bytes), 8, true);
  if (postProcessType == 2) {
    text = UnicodeStuff::NFD(text);
  } else if (postProcessType == 3) {
    text = UnicodeStuff::NFC(text);
  } else {
    std::string decoded;
    if (MSR(true).ReplaceAll(text.View(), decoded)) return decoded;
  }
  return std::move(text).TakeString();
}

void SetInvalidUTF(BetterConvResult& result, const BetterEncoding& form, int64_t badPos) {
  result.SetErr(String::FromUTF8("The text is not valid " + BetterEncodingStuff::UTFFormName(form.UTF, form.BE).ToUTF8() +
                                 ": there is bad data at byte position " + std::to_string(badPos) + "."));
}

}  // namespace

BetterConverter::BetterConverter(BetterEncodingPtr from, BetterEncodingPtr to)
    : pFrom(std::move(from)), pTo(std::move(to)) {}

bool BetterConverter::CanConvert() const { return pFrom && pTo && pFrom->CanConvert() && pTo->CanConvert(); }

void BetterConverter::Convert(BetterConvResult& result) const {
  // A caller error, raised like any other runtime fault so the batch run reports it and goes on.
  if (!pFrom || !pTo) throw std::invalid_argument("BetterConverter.Convert needs a source and a target encoding");
  result.Replacements = 0;
  // A text too large for memory is that text's failure, told as any other: the buffers it got so far are
  // gone with the unwinding, so the message itself still has room.
  const bool outOfMemory = RanOutOfMemory([&] {
    PreProcess(result);
    bool marked = ConvertSub(result);
    // A failed text stays empty: a mark alone would be data a caller could write.
    if (!marked && !result.HasError()) PostProcess(result);
  });
  if (outOfMemory) result.SetErr(String::FromUTF8(kNoMemory));
  result.Encodingg = pTo;
}

bool BetterConverter::RanOutOfMemory(const std::function<void()>& work) {
  try {
    work();
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  }
}

bool BetterConverter::LackedMemory(const BetterConvResult& result) {
  return result.HasError() && result.ErrMsg.View() == std::string_view(kNoMemory);
}

void BetterConverter::PreProcess(BetterConvResult& result) const {
  switch (PreProcessType) {
    case 1:
      result.Data = DecodeQuotedPrintable(result.Data);
      break;
    case 2:
      result.Data = DecodeBase64(result.Data);
      break;
    case 3: {
      const TextEncoding* system = BetterEncodingStuff::SystemDefault();
      // Untagged text counts as UTF-8; text already in the default encoding is only re-tagged.
      const TextEncoding* own = result.Data.Encoding() ? result.Data.Encoding() : Encodings::UTF8();
      if (own == system) {
        result.Data = String(result.Data.TakeBytes(), system);
        break;
      }
      int64_t replaced = 0;
      result.Data = result.Data.ConvertEncoding(system, &replaced);
      result.Replacements += replaced;
      break;
    }
    default:
      break;
  }
}

bool BetterConverter::ConvertSub(BetterConvResult& result) const {
  pFrom->AdjustEncodingFor(result);
  // The byte-order mark of a UTF target is best written by the last conversion itself: prepended
  // afterwards it would move the whole text once more.
  bool marked = false;
  bool* mark = (pTo->IsUTF() && PostProcessType == 1) ? &marked : nullptr;

  if (PostProcessType <= 1 && LineProcessType <= 0 && pFrom->IsUTF() && pTo->IsUTF()) {
    // One entry on both sides converts nothing, but its text is checked as on the way to any other form.
    UTFConv(result, pFrom.get(), pTo.get(), true, mark);
    return marked;
  }

  const BetterEncoding* utf8 = PivotUTF8();
  std::array<Made, 2> made{};
  // Where the text holds what the source made. A custom target judges each character with what is written
  // around it, so it leaves out these very characters rather than what they would count alone.
  Stretches sourceMade;
  Stretches* const where = pTo->IsCustom() ? &sourceMade : nullptr;
  // Runs a step that changes the text; sourceMade follows.
  auto following = [&](const std::function<void()>& run, const std::function<std::string(std::string_view)>& step) {
    if (sourceMade.empty()) return run();
    const std::string before = result.Data.Bytes();
    run();
    TextEncodeByScript::Follow(before, result.Data.View(), sourceMade, step);
  };
  if (pFrom->IsUTF()) {
    UTFConv(result, pFrom.get(), utf8, true, nullptr);
    // A source that is the pivot itself keeps its mark on the way to UTF-8. A target that is no UTF form
    // cannot carry a mark, and the mark is no text, so it goes here as it goes between two UTF forms.
    if (pFrom.get() == utf8 && !pTo->IsUTF() && OwnMarkLength(result.Data.View(), 8, true) > 0)
      result.Data = String(result.Data.Bytes().substr(3), result.Data.Encoding());
  } else if (pFrom->IsCustom()) {
    made = ReadCustom(result, *pFrom, where);
  } else {
    const int64_t before = result.Replacements;
    TEConv(result, pFrom->InternalEnc(), Encodings::UTF8());
    // Each byte the set does not define became one U+FFFD.
    if (const int64_t undefined = result.Replacements - before) {
      int64_t written = 0;
      const std::string_view text = result.Data.View();
      for (size_t at = text.find(kFFFD); at != std::string_view::npos && written < undefined;
           at = text.find(kFFFD, at + 3)) {
        if (where && !where->empty() && where->back().second == at)
          where->back().second += kFFFD.size();  // a run of them is one stretch
        else if (where)
          where->emplace_back(at, at + kFFFD.size());
        ++written;
      }
      made[0] = Made{kFFFD, written};
    }
  }
  if (result.Data.IsEmpty()) {
    if (!result.HasError()) result.SetErr("Conversion to UTF-8 failed");
    return false;
  }

  if (PostProcessType >= 2 && PostProcessType <= 4) {
    following(
        [&] { result.Data = String(PostProcessed(PostProcessType, result.Data.TakeBytes()), Encodings::UTF8()); },
        [&](std::string_view piece) { return PostProcessed(PostProcessType, std::string(piece)); });
  }

  // A UTF target makes the line endings in its own conversion, in the same pass over the text.
  std::string_view ending = pTo->IsUTF() && pTo.get() != utf8 ? LineEndingOf(LineProcessType) : std::string_view();
  if (ending.empty() && !LineEndingOf(LineProcessType).empty()) {
    const String lineEnding{std::string(LineEndingOf(LineProcessType))};
    following([&] { LineProcess(result); }, [&](std::string_view piece) {
      return ReplaceLineEndings(String(std::string(piece)), lineEnding).TakeBytes();
    });
  }

  const int64_t before = result.Replacements;
  if (pTo->IsCustom()) {
    result.Data = pTo->CustomEnc->UTF8ToCustomLeavingOut(result.Data, &result.Replacements, std::move(sourceMade));
  } else if (pTo->IsUTF()) {
    // A script passes the bytes it does not map through as they are: only its text is checked here.
    UTFConv(result, utf8, pTo.get(), pFrom->IsCustom(), mark, ending);
  } else {
    TEConv(result, Encodings::UTF8(), pTo->InternalEnc());
    result.Replacements -= std::min(result.Replacements - before, CountedAgain(made, *pTo));
  }
  // With the mark in front the text is never empty; a text that came out empty is still a failure.
  if (marked && result.Data.LenB() == pTo->BOMLen()) {
    result.Data = String();
    marked = false;
  }
  if (result.Data.IsEmpty() && !result.HasError()) result.SetErr("Conversion from UTF-8 failed");
  return marked;
}

bool BetterConverter::TEConv(BetterConvResult& result, const TextEncoding* from, const TextEncoding* to) const {
  if (SameEncoding(from, to)) return true;
  std::unique_ptr<TextConverter> converter = GetTextConverter(from, to);
  if (!converter) {
    result.SetErr(String::FromUTF8(
        "Your operating system does not have the encoding converters required to convert from '" +
        pFrom->Name().ToUTF8() + "' to '" + pTo->Name().ToUTF8() + "'."));
    return false;
  }
  int64_t replaced = 0;
  std::string out = converter->ConvertBytes(result.Data.View(), &replaced);
  result.Replacements += replaced;
  result.Data = String(std::move(out), to);
  return true;
}

bool BetterConverter::UTFConv(BetterConvResult& result, const BetterEncoding* from, const BetterEncoding* to,
                              bool checkSame, bool* marked, std::string_view ending) const {
  if (from == to && !checkSame) return true;

  // The bytes move into the library's value and back, so nothing is copied on the way.
  const TextEncoding* tag = result.Data.Encoding();
  std::string bytes = result.Data.TakeBytes();
  if (from == to) {
    Quibbet text(std::move(bytes), from->UTF, from->BE);
    int64_t bad = text.Verify();
    if (bad > 0) {
      SetInvalidUTF(result, *from, bad);
      return false;
    }
    result.Data = String(std::move(text).TakeString(), tag);
    return true;
  }

  // A leading mark of the source's own width goes (a UTF-16 one in either byte order). When the target
  // wants a mark, the source form's mark takes its place and the conversion turns it into the target's.
  int bom = OwnMarkLength(bytes, from->UTF, from->BE);
  if (!ending.empty()) {
    // The conversion starts past the mark, writes the target's mark itself and makes the line
    // endings, all in one pass over the text.
    Quibbet text(std::move(bytes), from->UTF, from->BE);
    int64_t bad = 0;
    Quibbet converted = text.ConvertTo(to->UTF, to->BE, ending, &bad, marked != nullptr, bom + 1);
    if (bad > 0) {
      // Named at its place in the text as it would be with its line endings made first.
      String before(std::string(text.View().substr(0, static_cast<size_t>(bad - 1))));
      SetInvalidUTF(result, *from, ReplaceLineEndings(before, String(std::string(ending))).LenB() + 1);
      return false;
    }
    result.Data = String(std::move(converted).TakeString(), TagOfForm(to->UTF, to->BE));
    if (marked) *marked = true;
    return true;
  }
  int64_t shift = bom;  // from positions in `bytes` back to positions in the text as given
  if (marked) {
    String mark = from->GetBOM();
    bytes.replace(0, static_cast<size_t>(bom), mark.View());
    shift -= mark.LenB();
  } else if (bom > 0) {
    bytes.erase(0, static_cast<size_t>(bom));
  }
  Quibbet text(std::move(bytes), from->UTF, from->BE);
  int64_t bad = 0;
  bool sameForm = from->UTF == to->UTF && (from->UTF == 8 || from->BE == to->BE);
  if (sameForm) {
    bad = text.Verify();
  } else {
    Quibbet converted = text.ConvertTo(to->UTF, to->BE, &bad);
    if (bad == 0) text = std::move(converted);
  }
  if (bad > 0) {
    SetInvalidUTF(result, *from, bad + shift);
    return false;
  }
  result.Data = String(std::move(text).TakeString(), TagOfForm(to->UTF, to->BE));
  if (marked) *marked = true;
  return true;
}

void BetterConverter::LineProcess(BetterConvResult& result) const {
  std::string_view ending = LineEndingOf(LineProcessType);
  if (ending.empty()) return;
  result.Data = ReplaceLineEndings(result.Data, String(std::string(ending)));
}

void BetterConverter::PostProcess(BetterConvResult& result) const {
  if (!pTo->IsUTF() || PostProcessType != 1) return;
  String bom = pTo->GetBOM();
  std::string bytes = result.Data.TakeBytes();
  bytes.insert(0, bom.View());
  result.Data = String(std::move(bytes), TagOfForm(pTo->UTF, pTo->BE));
}

void BetterConverter::CustomToUTF8(BetterConvResult& result, const BetterEncoding& entry) const {
  ReadCustom(result, entry);
}

void BetterConverter::UTF8ToCustom(BetterConvResult& result, const BetterEncoding& entry) const {
  result.Data = entry.CustomEnc->UTF8ToCustom(result.Data, &result.Replacements);
}
