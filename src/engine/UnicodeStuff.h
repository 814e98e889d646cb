// Unicode normalisation forms D and C on UTF-8 text, by longest-match tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quibbet/Quibbet.h"

namespace UnicodeStuff {

// The two operations the rest of the program calls.
Quibbet NFD(const Quibbet& data);
Quibbet NFC(const Quibbet& data);
// NFD of UTF-8 bytes.
std::string NFDBytes(std::string_view data);

// Length of the valid UTF-8 sequence at p (its code point in *cp), or 0 when none begins there: overlong
// forms, surrogates, values above U+10FFFF, cut sequences and stray bytes are not characters.
inline size_t UTF8Char(const uint8_t* p, const uint8_t* end, uint32_t* cp = nullptr) {
  if (p >= end) return 0;
  const uint8_t b = p[0];
  const size_t avail = static_cast<size_t>(end - p);
  auto cont = [&](size_t i) { return i < avail && (p[i] & 0xC0) == 0x80; };
  uint32_t c;
  size_t len;
  if (b < 0x80) {
    c = b;
    len = 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    if (!cont(1)) return 0;
    c = (uint32_t{b} & 0x1F) << 6 | (p[1] & 0x3F);
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) return 0;
    c = (uint32_t{b} & 0x0F) << 12 | (uint32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F);
    len = 3;
  } else if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) return 0;
    c = (uint32_t{b} & 0x07) << 18 | (uint32_t{p[1]} & 0x3F) << 12 | (uint32_t{p[2]} & 0x3F) << 6 | (p[3] & 0x3F);
    len = 4;
  } else {
    return 0;
  }
  if (cp) *cp = c;
  return len;
}

// A byte-keyed table that replaces, left to right, the longest key that begins at each position by its value;
// bytes at which no key begins are copied unchanged and replaced text is not scanned again. Adding a key again
// replaces its value (or keeps the first value when asked to). Empty keys are ignored: they would match
// everywhere and never advance a scan.
class MatchTable {
 public:
  void Add(std::string_view key, std::string_view value, bool keepFirst = false);
  // Builds the search structure; call after the last Add and before searching.
  void Compress();

  bool IsEmpty() const { return entries_.empty(); }
  size_t Count() const { return entries_.size(); }
  bool Contains(std::string_view key) const { return index_.count(std::string(key)) != 0; }
  std::string_view Key(size_t i) const { return entries_[i].key; }
  std::string_view Value(size_t i) const { return entries_[i].value; }

  // Length of the longest key that begins at text[pos] (0 when none); its value goes to *value.
  size_t MatchAt(std::string_view text, size_t pos, std::string_view* value) const;
  // First position at or after pos where a key begins (text.size() when none), with the longest key's length.
  size_t Find(std::string_view text, size_t pos, size_t* length, std::string_view* value) const;

  // Appends the replaced text to out. Returns false, leaving out untouched, when no key occurs in text.
  bool ReplaceAll(std::string_view text, std::string& out) const;
  std::string ReplaceAll(std::string_view text) const;

 private:
  struct Node {
    uint32_t base = 0;   // first slot in kids_
    uint16_t count = 0;  // children for the bytes lo .. lo + count - 1
    uint8_t lo = 0;
    int32_t value = -1;  // entry index, -1 when no key ends here
  };
  struct Entry {
    std::string key, value;
  };
  struct Slice {
    uint32_t offset, length;
  };
  size_t Longest(const uint8_t* p, const uint8_t* end, int32_t* entry) const;
  // Position of the next match at or after p (n when none), with its length and entry.
  size_t Next(const uint8_t* b, size_t n, size_t p, size_t* length, int32_t* entry) const;

  std::vector<Entry> entries_;
  std::unordered_map<std::string, uint32_t> index_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> kids_;
  // Every value in one block, padded at the end so short values can be copied in whole words.
  std::string pool_;
  std::vector<Slice> values_;
  bool starts_[256] = {};
  // When every key holds a byte above 127 within its first asciiLead_+1 bytes, runs of ASCII can be skipped
  // a word at a time; -1 when some key is plain ASCII.
  int asciiLead_ = -1;
  bool compressed_ = false;
};

// The tables, built on first use from the built-in text or from the file of the same purpose in the
// application's folder, and kept for the rest of the run.
const MatchTable& DecompTable();
const MatchTable& CompTable();
const MatchTable& CompDict();  // combining classes: the first byte of a value is the class

std::string Decompose(std::string_view data);
std::string Compose(std::string_view data);
// Sorts every run of two or more adjacent combining characters that is out of order, stably by class.
// Returns false, leaving out untouched, when no run is out of order.
bool ReorderCombiners(std::string_view data, std::string& out);

// Table text: lines split at LF (built-in texts have every line end made LF first), each "first TAB second".
// Mode 0: key second, value first, only for a second field of more than one character, first line wins.
// Mode 1: key second, value first. Mode 2: key first, value second.
std::unique_ptr<MatchTable> Load(const std::string& fileName, std::string_view table, int mode, bool hangul);
// The whole file of that name in the application's folder, or fallback when it is missing, unreadable or empty.
std::string FileLoad(const std::string& fileName, std::string_view fallback);
void LoadHangul(MatchTable& table, int mode);

// The built-in canonical decomposition table of Unicode 4.1.0 (lines separated by CR).
std::string_view BuiltInDecompTable();

// Drops the tables so the next use builds them again (at the end of the run, and for tests).
void Release();

}  // namespace UnicodeStuff
