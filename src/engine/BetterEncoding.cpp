/*
 * Models one encoding entry the user can pick. The constructors turn a platform encoding into a
 * UTF form and byte order when it is one of the seven Unicode encodings, and otherwise keep it as
 * a platform entry with a nickname. The naming, BOM and platform-encoding queries then read UTF,
 * BE, SystemEnc, CustomEnc and AutoAdjuster, and they check the automatic kind first. Each
 * constructor here ends with SanityCheck, so every field that feeds Name must be set before that
 * call.
 */
#include "engine/BetterEncoding.h"

#include <string>

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

// Delegates so that the default entry is UTF-8 with bigEndian true, which is the form
// BetterEncodingStuff::UTF8 looks up.
BetterEncoding::BetterEncoding() : BetterEncoding(8, true) {}

BetterEncoding::BetterEncoding(int32_t utf, bool bigEndian) : UTF(utf), BE(bigEndian) { SanityCheck(); }

BetterEncoding::BetterEncoding(const TextEncoding* encoding, const String& displayName) {
  struct UnicodeForm {
    const TextEncoding* (*encoding)();
    int32_t utf;
    bool bigEndian;
  };
  // Order matters: UTF16 and UCS4 are the machine's order, read here as little-endian.
  static constexpr UnicodeForm kForms[] = {
      {Encodings::UTF8, 8, true},      {Encodings::UTF16, 16, false},   {Encodings::UCS4, 32, false},
      {Encodings::UTF16BE, 16, true},  {Encodings::UTF16LE, 16, false}, {Encodings::UTF32BE, 32, true},
      {Encodings::UTF32LE, 32, false},
  };
  for (const UnicodeForm& f : kForms) {
    if (SameEncoding(encoding, f.encoding())) {
      UTF = f.utf;
      BE = f.bigEndian;
      SanityCheck();
      return;
    }
  }
  SystemEnc = encoding;
  const std::string& net = encoding ? encoding->internetName : std::string();
  // When the internet name is non-empty and differs from the display name ignoring case, it is
  // added upper-cased: display "Western" with internet name "abc-1" gives "Western (ABC-1)".
  // Otherwise the display name stands alone.
  if (!net.empty() && !EqualsIgnoreCase(net, displayName.ToUTF8()))
    NickName = String::FromUTF8(displayName.ToUTF8() + " (" + Uppercase(String::FromUTF8(net)).ToUTF8() + ")");
  else
    NickName = displayName;
  SanityCheck();
}

bool BetterEncoding::Equals(const BetterEncoding* other) const {
  if (!other) return false;
  // This is tested before anything else, so an automatic entry that has settled on some encoding
  // still equals only other automatic entries.
  if (IsAutomatic() && other->IsAutomatic()) return true;
  // Past the previous line at most one side is automatic, so this rejects any pairing of an
  // automatic entry with a non-automatic one.
  if (AutoAdjuster != other->AutoAdjuster) return false;
  if (SystemEnc) return other->SystemEnc && SameEncoding(SystemEnc, other->SystemEnc);
  if (IsUTF()) return other->UTF == UTF && other->BE == BE;
  if (CustomEnc) return other->CustomEnc == CustomEnc;
  return false;
}

String BetterEncoding::UTFStartName() const {
  if (UTF <= 0) return String("(Unknown encoding)");
  return String::FromUTF8("UTF-" + std::to_string(UTF));
}

// Only little-endian forms get a suffix, so an entry made as (8, false) is named "UTF-8-LE".
String BetterEncoding::UTFEnding() const { return String(BE ? "" : "-LE"); }

String BetterEncoding::UTFName() const { return String::FromUTF8(UTFStartName().ToUTF8() + UTFEnding().ToUTF8()); }

String BetterEncoding::Name() const {
  // Checked before UTF because an automatic entry that has adjusted carries a UTF form but keeps
  // the name "(Automatic)".
  if (IsAutomatic()) return NickName;
  if (UTF != 0) return UTFName();
  return NickName;
}

bool BetterEncoding::NameEquals(std::string_view utf8) const {
  if (IsAutomatic() || UTF == 0) return BetterEncodingStuff::SameName(NickName, utf8);
  // The common forms by their fixed names; odd ones ("UTF-8-LE", "UTF-7") as UTFName spells them.
  String form = (UTF == 8 && !BE) ? String() : BetterEncodingStuff::UTFFormName(UTF, BE);
  return BetterEncodingStuff::SameName(form.IsEmpty() ? UTFName().View() : form.View(), utf8);
}

String BetterEncoding::ShortName() const { return NickName.IsEmpty() ? UTFName() : NickName; }

String BetterEncoding::NetName() const {
  if (IsAutomatic() || IsCustom()) return String("");
  if (SystemEnc) return String::FromUTF8(SystemEnc->internetName);
  if (IsUTF()) return UTFStartName();
  return String("");
}

void BetterEncoding::SanityCheck() const {
  WenlosHandyStuff::Assert(!Name().IsEmpty(), "BetterEncoding has an empty name!");
}

String BetterEncoding::GetBOM() const {
  if (!IsUTF()) return String();
  return StringFromQuibbet(Quibbet::Empty(UTF, BE).BOM());
}

int32_t BetterEncoding::BOMLen() const { return static_cast<int32_t>(GetBOM().LenB()); }

bool BetterEncoding::BaseEquals(int32_t base) const {
  return SystemEnc && static_cast<int64_t>(SystemEnc->base) == base;
}

bool BetterEncoding::CanConvert() const {
  if (!SystemEnc) return true;
  if (SameEncoding(SystemEnc, Encodings::UTF8())) return true;
  return SystemEnc->CanConvert();
}

const TextEncoding* BetterEncoding::Encoding(bool force16) const {
  if (SystemEnc) return SystemEnc;
  if (UTF == 8) return Encodings::UTF8();
  // The bytes of a big-endian entry are big-endian UTF-16, whatever the machine's own order is.
  if (UTF == 16 && BE) return Encodings::UTF16BE();
  // Little-endian UTF-16 is answered only when forced, and then as the machine-order UTF16. UTF-32
  // entries fall through to nil.
  if (UTF == 16 && force16) return Encodings::UTF16();
  return nullptr;
}

String BetterEncoding::ConvertToUTF8(const String& text) {
  // Only the form is tested, so an automatic entry that settled on UTF-8 also gets the text back
  // unchanged.
  if (UTF == 8) return text;
  // A converter holds its entries by shared pointer; an entry that is not itself shared (made on the
  // stack) lends itself without being owned.
  BetterEncodingPtr self = weak_from_this().lock();
  // The aliasing constructor with an empty owner points at this entry without owning it. That is
  // enough because the converter lives only for this call.
  if (!self) self = BetterEncodingPtr(BetterEncodingPtr(), this);
  BetterConvResult result;
  result.Data = text;
  BetterEncodingPtr utf8 = BetterEncodingStuff::UTF8();
  // Falls back to a fresh UTF-8 entry when the registry has none, as before the list is built or
  // after Release.
  if (!utf8) utf8 = std::make_shared<BetterEncoding>();
  BetterConverter(self, utf8).Convert(result);
  return std::move(result.Data);
}
