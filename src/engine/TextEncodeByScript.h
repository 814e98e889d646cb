// A custom encoding defined by a user's script file: lines "custom = Unicode" read into two longest-match
// tables, one for each direction. UTF-8 handed out is decomposed (NFD); UTF-8 taken in is decomposed before
// it is matched.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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

  // Stretches of a text: [begin, end) byte offsets, in order, none overlapping another.
  using Stretches = std::vector<std::pair<size_t, size_t>>;

  // What CustomToUTF8 read custom bytes as where no line gives them that meaning, as a legacy source reads
  // a byte its set does not define: sequences read as U+FFFD (the bytes of some line's Unicode side that
  // no line has as its custom side) and bytes read as the substitute marker.
  struct Unread {
    int64_t asFFFD = 0;
    int64_t asMarker = 0;
    // When given, where the text handed out holds what was counted is added to it.
    Stretches* where = nullptr;
  };

  // Both tables were built.
  virtual bool Valid() const;
  // Custom bytes to UTF-8 (decomposed); the result is tagged UTF-8. Adds to *unread, when given, what was
  // read as U+FFFD or as the marker without a line saying so.
  virtual String CustomToUTF8(const String& s, Unread* unread = nullptr) const;
  // UTF-8 (decomposed first) to custom bytes; the result is untagged. Adds to *replaced, when given, the
  // number of characters not written as themselves: those whose custom bytes the script reads back as
  // other text (U+FFFD for the bytes of a character no line maps, the substitute marker, nothing at all,
  // or what a longer custom sequence stands for where the bytes written for several characters meet).
  virtual String UTF8ToCustom(const String& s, int64_t* replaced = nullptr) const;
  // The same, with the characters within leftOut (stretches of s) not counted: they were counted before,
  // where they were made. They are written as any other, and judged with what is written around them.
  String UTF8ToCustomLeavingOut(const String& s, int64_t* replaced, Stretches leftOut) const;

  // Moves stretches of before to where after, made from before by step, holds them. Where step makes after
  // from the stretches and the text between them taken one by one, each goes where its own part went.
  // Else step joined some part to what stands beside it: a stretch stays at that place where after holds
  // its text as step makes it alone, else goes to the next place after the one before that does, and is
  // dropped where none does.
  static void Follow(std::string_view before, std::string_view after, Stretches& stretches,
                     const std::function<std::string(std::string_view)>& step);

  // The substitute marker's text; empty when the script sets none.
  const std::string& Marker() const { return marker_; }

  String name;

 protected:
  // Only the name: no tables.
  explicit TextEncodeByScript(const String& name);

  std::unique_ptr<MSR> ToUni;    // custom bytes to UTF-8
  std::unique_ptr<MSR> FromUni;  // UTF-8 to custom bytes

 private:
  // Whether some key of ToUni is longer than tail and begins with it: reading there may run on into
  // bytes that follow.
  bool ReadingMayRunOn(std::string_view tail) const;
  // Whether some key of ToUni of two bytes or more begins with these two.
  bool KeyMayStartWith(char first, char second) const;
  // Whether reading the custom bytes alone leaves a place where reading may run on into what follows.
  bool RunsOn(std::string_view custom) const;
  // Room WriteAcross uses, kept from one call to the next.
  struct Across;
  // The characters counted as not written as themselves, less those within stretches left out.
  class Lost;
  // UTF8ToCustom, leaving out of the count the characters within leftOut when given (which it takes).
  String WriteCounting(const String& s, int64_t* replaced, Stretches* leftOut) const;
  // Writes the decomposed text, adds the ranges of it not read back as written to lost (a
  // UnicodeStuff::DecomposedCount or a Lost), and its total to *replaced.
  template <class Count>
  String WriteCounted(std::string_view decomposed, Count& lost, int64_t* replaced) const;
  // Writes decomposed[d...] from a piece whose bytes reading may run on past, until writing and reading
  // back meet again; judges each stretch they both begin and end at as a whole, adds the ones not read
  // back as written to lost, and answers where writing goes on.
  template <class Count>
  size_t WriteAcross(std::string_view decomposed, size_t d, quibbet_detail::Sink& out, Count& lost,
                     Across& room) const;

  // Per key id of FromUni and per byte passed through as no key begins there: kLost, kRunsOn.
  std::vector<uint8_t> write_;
  std::array<uint8_t, 256> pass_{};
  bool passLooked_ = false;  // some byte passed through has a flag
  // Per key id of ToUni: what reading that key counts (kAsFFFD, kAsMarker), 0 for a meaning a line gives.
  std::vector<uint8_t> read_;
  std::string marker_;
  // The beginnings of the keys of ToUni that are shorter than the key (views of its keys).
  std::unordered_set<std::string_view> keyBeginnings_;
  // Which bytes, then which pairs of bytes, begin a key of ToUni of two bytes or more.
  std::vector<bool> shortStarts_;
};
