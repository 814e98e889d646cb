// A converter's one-line name ("Base 64, UTF-16-LE to UTF-8, LF (Unix), NFC (Compose)") and its
// reading back. The history file holds nothing but these names.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/WenlosHandyStuff.h"

namespace {

// Separator between name parts; the pre-processing part carries it after itself, the line and post
// parts before themselves.
constexpr std::string_view kSeparator = ", ";
constexpr std::string_view kTo = " to ";
// The middle part when source and target are one entry; read back, it gives UTF-8 to UTF-8.
constexpr std::string_view kNoConversion = "No encoding conversion";

// The first position of needle in hay at or after from, ignoring ASCII letter case; npos when none.
size_t FindIgnoringCase(std::string_view hay, std::string_view needle, size_t from) {
  // Only A to Z are lowered (by adding 32); every other byte, multi-byte UTF-8 included, must
  // match exactly.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  // Written as an addition so a needle longer than the rest of hay gives npos without unsigned
  // underflow.
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == lower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The first kind, among 3, 2, 1, whose display name equals the part (ignoring letter case); 0 when none.
int32_t KindNamed(String (*nameOf)(int32_t), std::string_view part) {
  // Kind 0 is never tried, so a part matching no name returns 0, which callers read as no such
  // kind.
  for (int32_t kind = 3; kind >= 1; --kind)
    if (BetterEncodingStuff::SameName(nameOf(kind), part)) return kind;
  return 0;
}

}  // namespace

namespace {

// Display names of the processing kinds, by kind; kind 0 and kinds past the end have none.
constexpr const char* kPreNames[] = {"", "Quoted Printable", "Base 64", "Default Bytes"};
constexpr const char* kLineNames[] = {"", "CR (Mac)", "LF (Unix)", "CR LF (Windows)"};
constexpr const char* kPostNames[] = {"", "Prepend UTF BOM", "NFD (Decompose)", "NFC (Compose)", "XML Entities"};

template <size_t N>
String KindName(const char* const (&names)[N], int32_t kind) {
  // A negative kind or one past the table gives an empty name, e.g. post kind 5.
  return String(kind >= 0 && static_cast<size_t>(kind) < N ? names[kind] : "");
}

}  // namespace

String BetterConverter::PreProcessName(int32_t kind) { return KindName(kPreNames, kind); }
String BetterConverter::LineProcessName(int32_t kind) { return KindName(kLineNames, kind); }
String BetterConverter::PostProcessName(int32_t kind) { return KindName(kPostNames, kind); }

String BetterConverter::PreProcessPrepend() const {
  if (PreProcessType == 0) return String("");
  return String::FromUTF8(PreProcessName(PreProcessType).ToUTF8() + std::string(kSeparator));
}

String BetterConverter::MidNamePart() const {
  // Equal pointers, both nullptr included, give the no-conversion text before the check below, so
  // only a single missing entry throws.
  if (pFrom == pTo) return String::FromUTF8(kNoConversion);
  if (!pFrom || !pTo) throw std::invalid_argument("BetterConverter.Name needs a source and a target encoding");
  return String::FromUTF8(pFrom->Name().ToUTF8() + std::string(kTo) + pTo->Name().ToUTF8());
}

String BetterConverter::LineProcessAppend() const {
  if (LineProcessType <= 0) return String("");
  return String::FromUTF8(std::string(kSeparator) + LineProcessName(LineProcessType).ToUTF8());
}

String BetterConverter::PostProcessAppend() const {
  if (PostProcessType <= 0) return String("");
  return String::FromUTF8(std::string(kSeparator) + PostProcessName(PostProcessType).ToUTF8());
}

String BetterConverter::Name() const {
  return String::FromUTF8(PreProcessPrepend().ToUTF8() + MidNamePart().ToUTF8() + LineProcessAppend().ToUTF8() +
                          PostProcessAppend().ToUTF8());
}

void BetterConverter::SetName(const String& name) {
  // All three kinds are reset so a kind absent from the name ends as 0.
  PreProcessType = 0;
  PostProcessType = 0;
  LineProcessType = 0;

  std::string text = name.ToUTF8();
  // Each ", then " (7 bytes) becomes ", "; the next search starts just past the shorter separator
  // written in its place.
  for (size_t at = text.find(", then "); at != std::string::npos; at = text.find(", then ", at + kSeparator.size()))
    text.replace(at, 7, kSeparator);

  std::vector<std::string_view> parts;
  if (!text.empty()) {
    std::string_view rest = text;
    for (;;) {
      size_t at = rest.find(kSeparator);
      parts.push_back(rest.substr(0, at));
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + kSeparator.size());
    }
  }
  // Only an empty name gets here; the kinds stay 0 and the entries unchanged.
  if (parts.empty()) {
    WenlosHandyStuff::Assert(false, "Bad s to .SetName");
    return;
  }

  size_t next = 0;
  // The first part counts as pre-processing only when it names a kind; otherwise it is the middle.
  if (int32_t kind = KindNamed(&PreProcessName, parts[next])) {
    PreProcessType = kind;
    ++next;
  }
  if (next == parts.size()) {
    WenlosHandyStuff::Assert(false, "Bad s(2) to .SetName");
    return;
  }

  std::string_view middle = parts[next++];
  std::string_view source = "UTF-8";
  std::string_view target = "UTF-8";
  if (!BetterEncodingStuff::SameName(String::FromUTF8(kNoConversion), middle)) {
    // Without " to " the whole part is the source and the target is empty; a second " to " ends
    // the target, so "A to B to C" reads as A to B.
    size_t first = FindIgnoringCase(middle, kTo, 0);
    source = middle.substr(0, first);
    target = std::string_view();
    if (first != std::string_view::npos) {
      size_t from = first + kTo.size();
      size_t second = FindIgnoringCase(middle, kTo, from);
      target = middle.substr(from, second == std::string_view::npos ? std::string_view::npos : second - from);
    }
  }
  pFrom = BetterEncodingStuff::Get(String::FromUTF8(source));
  pTo = BetterEncodingStuff::Get(String::FromUTF8(target));
  // A name Get returns no entry for falls back to the UTF-8 entry.
  if (!pFrom) pFrom = BetterEncodingStuff::Get(String("UTF-8"));
  if (!pTo) pTo = BetterEncodingStuff::Get(String("UTF-8"));

  if (next < parts.size()) {
    // A part that names no line kind leaves next in place, so it is tried next as a post kind;
    // parts after that are ignored.
    if (int32_t kind = KindNamed(&LineProcessName, parts[next])) {
      LineProcessType = kind;
      ++next;
    }
  }
  if (next < parts.size()) {
    if (int32_t kind = KindNamed(&PostProcessName, parts[next])) PostProcessType = kind;
  }
}
