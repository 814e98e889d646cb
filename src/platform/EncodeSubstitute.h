// What an ICU encoder writes for a character its target does not hold: the same character under
// another code when the target has one (a full- or half-width twin, a canonical equivalent, the JIS
// variants of a few symbols in the Japanese encodings), else the converter's substitute, counted once.
// A twin that reads back as another character (a width or compatibility twin) counts once as well, so
// that nothing is lost without a trace; a canonical equivalent or a JIS variant does not.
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
#include <string_view>
#include <vector>

class TextEncoding;

// The characters an ICU converter writes without a substitute, both ways (shared, lives as long as
// the program; empty when ICU cannot tell).
const USet* RoundTripSet(UConverter* cnv, const std::string& icuName);

// The private-use characters that an ICU converter writes, without calling back, as a code that reads as
// another character (ICU always takes its fallbacks for private use); nullptr when there are none.
// Shared, lives as long as the program.
const USet* SilentFallbackSet(UConverter* cnv, const std::string& icuName);

// How many characters of the UTF-8 text are in the set.
int64_t CountIn(std::string_view utf8, const USet* set);

// Other code points of the same character as c, in the order they are tried; answers how many
// (at most 4) it wrote to twins.
int SameCharacterTwins(UChar32 c, bool jisVariants, UChar32 twins[4]);

// The characters for which SameCharacterTwins may find any (with the JIS variants), in no order.
const std::vector<UChar32>& CharactersWithTwins();

// Whether the JIS variants (wave dash and fullwidth tilde, double vertical line and parallel, minus and
// fullwidth hyphen-minus, em dash and horizontal bar, and the cent, pound and not signs and their
// fullwidth forms) are one character in the encoding.
bool HasJisVariants(const TextEncoding* e);

// Whether c, written as what reads back as `back`, is kept: `back` is c, a canonical equivalent of it,
// or (jisVariants) its JIS variant. Anything else counts as a replaced character.
bool ReadsBackAsItself(UChar32 c, std::u32string_view back, bool jisVariants);

// For an ICU converter of two bytes a character only, which cannot write "?": sets its substitute to its
// full-width question mark, else to a two-byte code that it reads as one replaced character. False when
// the converter is not of that kind or has neither.
bool SetTwoByteSubstitute(UConverter* cnv);

class FromUnicodeSubstitute {
 public:
  // count receives one for every character replaced; it must outlive the converter's use. A U+FFFD
  // that stands for source bytes counted already (pending > 0) takes one from pending instead.
  FromUnicodeSubstitute(const TextEncoding* target, UConverter* cnv, int64_t* count, int64_t* pending = nullptr);

  // Installs the callback on the converter, with this object as its context.
  bool Install(UConverter* cnv);

  static void Callback(const void* context, UConverterFromUnicodeArgs* args, const UChar* units, int32_t length,
                       UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err);

 private:
  bool WriteTwin(UConverterFromUnicodeArgs* args, UChar32 c, UErrorCode* err);

  int64_t* count_;
  int64_t* pending_;
  UConverter* cnv_;
  std::string icuName_;
  bool jis_;
  const USet* holds_ = nullptr;  // looked up at the first unmappable character
  bool writingTwin_ = false;
};
