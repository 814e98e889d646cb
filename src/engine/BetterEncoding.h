// One encoding as the user picks it: a platform encoding, a UTF form with its byte order, a custom
// script encoding, or the automatic-detection entry that settles on the encoding of each text it is
// about to convert.
//
// Entries live in the registry (BetterEncodingStuff) for the whole run and are shared by pointer;
// converters and results only refer to them. Where identity matters (the automatic entry, "the same
// entry" in a converter's name), compare the pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/String.h"
#include "platform/TextEncoding.h"

class BetterConvResult;
class TextEncodeByScript;
class UTFGuesser;

class BetterEncoding;
using BetterEncodingPtr = std::shared_ptr<BetterEncoding>;

class BetterEncoding : public std::enable_shared_from_this<BetterEncoding> {
 public:
  // The UTF-8 entry.
  BetterEncoding();
  // A UTF entry: utf is 8, 16 or 32; UTF-8 entries are made with bigEndian true.
  BetterEncoding(int32_t utf, bool bigEndian);
  // A platform entry, or a UTF entry for the seven Unicode encodings (the display name is then not
  // used). The encoding must not be nil.
  BetterEncoding(const TextEncoding* encoding, const String& displayName);
  // A custom entry named after its script (defined with the script encodings).
  explicit BetterEncoding(std::shared_ptr<TextEncodeByScript> script);
  // The automatic-detection entry "(Automatic)" (defined with the guesser).
  explicit BetterEncoding(std::shared_ptr<UTFGuesser> guesser);

  // Same encoding: automatic entries equal each other only; platform entries by their encoding; UTF
  // entries by form and byte order; custom entries by the very same script.
  bool Equals(const BetterEncoding* other) const;
  bool Equals(const BetterEncodingPtr& other) const { return Equals(other.get()); }

  // Display name: "(Automatic)", "UTF-8", "UTF-16-LE" ..., or the nickname.
  String Name() const;
  // The display name equals the UTF-8 text, ignoring letter case (no copy made).
  bool NameEquals(std::string_view utf8) const;
  // Reports an empty display name as an internal error.
  void SanityCheck() const;
  // Internet name: the platform's name, "UTF-8"/"UTF-16"/"UTF-32" for both byte orders, empty for
  // custom and automatic entries.
  String NetName() const;
  // Name for folder names: the nickname, or the UTF name when there is none.
  String ShortName() const;
  // "UTF-" and the form, or "(Unknown encoding)".
  String UTFStartName() const;

  bool IsUTF() const { return UTF > 7; }
  bool IsCustom() const { return CustomEnc != nullptr; }
  bool IsSystem() const { return SystemEnc != nullptr; }
  bool IsAutomatic() const { return AutoAdjuster != nullptr; }

  // The byte-order mark of a UTF entry (empty for the other kinds), and its length in bytes.
  String GetBOM() const;
  int32_t BOMLen() const;

  // A platform entry whose encoding has that base number.
  bool BaseEquals(int32_t base) const;
  // The platform can convert the entry to and from UTF-8 (always true for the other kinds).
  bool CanConvert() const;
  const TextEncoding* InternalEnc() const { return SystemEnc; }
  // The platform encoding that describes the entry: the platform encoding, UTF-8, or UTF-16 when
  // big-endian or forced; nil for the rest.
  const TextEncoding* Encoding(bool force16) const;

  // The text converted from this entry to the registry's UTF-8 entry; empty after a failure. A UTF-8
  // entry gives the text back unchanged.
  String ConvertToUTF8(const String& text);

  // The automatic entry settles on the encoding of the result's text; other entries do nothing
  // (defined with the guesser).
  void AdjustEncodingFor(BetterConvResult& result);

  int32_t UTF = 0;        // 0 none, 8, 16 or 32
  bool BE = false;        // byte order of the UTF form; UTF-8 entries carry true
  String NickName;        // display name of platform, custom and automatic entries
  std::shared_ptr<TextEncodeByScript> CustomEnc;
  std::shared_ptr<UTFGuesser> AutoAdjuster;

 private:
  String UTFEnding() const;
  String UTFName() const;

  // The platform encoding of a platform entry (the automatic entry copies one when it adjusts).
  const TextEncoding* SystemEnc = nullptr;
};
