// A custom encoding defined by a user's script file: lines "custom = Unicode" read into two longest-match
// tables, one for each direction. UTF-8 handed out is decomposed (NFD); UTF-8 taken in is decomposed before
// it is matched.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "platform/String.h"
#include "quibbet/MSR.h"
#include "quibbet/Quibbet.h"

class TextEncodeByScript {
 public:
  // Reads the script (UTF-8, LF-separated lines). A damaged script is reported and leaves no tables.
  TextEncodeByScript(const Quibbet& script, const String& name);
  virtual ~TextEncodeByScript();
  TextEncodeByScript(const TextEncodeByScript&) = delete;
  TextEncodeByScript& operator=(const TextEncodeByScript&) = delete;

  // Both tables were built.
  virtual bool Valid() const;
  // Custom bytes to UTF-8 (decomposed); the result is tagged UTF-8.
  virtual String CustomToUTF8(const String& s) const;
  // UTF-8 (decomposed first) to custom bytes; the result is untagged. Adds to *replaced, when given, the
  // number of characters not written as themselves: those whose custom bytes the script reads back as
  // other text (U+FFFD for the bytes of a character no line maps, the substitute marker, nothing at all).
  virtual String UTF8ToCustom(const String& s, int64_t* replaced = nullptr) const;

  String name;

 protected:
  // Only the name: no tables.
  explicit TextEncodeByScript(const String& name);

  std::unique_ptr<MSR> ToUni;    // custom bytes to UTF-8
  std::unique_ptr<MSR> FromUni;  // UTF-8 to custom bytes

 private:
  // The values of FromUni whose key the custom bytes do not read back as, by their address in the table.
  std::unordered_set<const Quibbet*> lost_;
  // The bytes that, passed through as no key of FromUni begins there, do not read back as themselves.
  std::array<bool, 256> lostAsIs_{};
};
