// What an ICU encoder writes for a character its target does not hold: the same character under
// another code when the target has one (a full- or half-width twin, a canonical equivalent, the JIS
// variants of a few symbols in the Japanese encodings), else the converter's substitute, counted once.
//
// ICU's own substitute callback writes nothing for default-ignorable characters (zero-width spaces,
// direction marks, U+FEFF, variation selectors), so they would vanish without a trace; this one
// writes the substitute for every character. Its fallbacks are not used as a whole either: many of
// them are best fits to a different letter (À as A, ² as 2).
#pragma once

#include <unicode/ucnv.h>
#include <unicode/uset.h>

#include <cstdint>
#include <string>

class TextEncoding;

// The characters an ICU converter writes without a substitute, both ways (shared, lives as long as
// the program; empty when ICU cannot tell).
const USet* RoundTripSet(UConverter* cnv, const std::string& icuName);

// Other code points of the same character as c, in the order they are tried; answers how many
// (at most 4) it wrote to twins.
int SameCharacterTwins(UChar32 c, bool jisVariants, UChar32 twins[4]);

// Whether the JIS variants (wave dash and fullwidth tilde, double vertical line and parallel, minus and
// fullwidth hyphen-minus, em dash and horizontal bar) are one character in the encoding.
bool HasJisVariants(const TextEncoding* e);

class FromUnicodeSubstitute {
 public:
  // count receives one for every character replaced; it must outlive the converter's use.
  FromUnicodeSubstitute(const TextEncoding* target, UConverter* cnv, int64_t* count);

  // Installs the callback on the converter, with this object as its context.
  bool Install(UConverter* cnv);

  static void Callback(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                       UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err);

 private:
  bool WriteTwin(UConverterFromUnicodeArgs* args, UChar32 c, UErrorCode* err);

  int64_t* count_;
  UConverter* cnv_;
  std::string icuName_;
  bool jis_;
  const USet* holds_ = nullptr;  // looked up at the first unmappable character
  bool writingTwin_ = false;
};
