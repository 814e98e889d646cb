// Text for a code page that writes tone marks as combining characters after a letter it holds
// (Windows Vietnamese): a character the code page lacks is written as its canonical decomposition,
// recomposed as far as the code page's own letters allow (a base letter or precomposed vowel, then
// the combining marks). What has no such form is left for the encoder to replace.
#pragma once

#include <unicode/uset.h>

#include <string>
#include <string_view>

class TextEncoding;

// Whether the encoding wants its text composed so.
bool WritesTonesAsMarks(const TextEncoding* e);

class ToneMarkComposer {
 public:
  // holds: the characters the code page holds.
  explicit ToneMarkComposer(const USet* holds) : holds_(holds) {}

  // Rewrites the UTF-8 text into out and answers true when anything in it needs rewriting; answers
  // false and leaves out alone otherwise. Bytes that are not well-formed UTF-8 are copied as they are.
  bool Apply(std::string_view utf8, std::string& out) const;

 private:
  bool Holds(UChar32 c) const { return uset_contains(holds_, c); }
  // A form of the combining sequence (a character and the marks after it) that the code page holds
  // whole, canonically equivalent to it; empty when there is none.
  std::u32string Compose(const std::u32string& sequence) const;

  const USet* holds_;
};
