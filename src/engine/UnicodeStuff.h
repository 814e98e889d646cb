// Unicode normalisation forms D and C on UTF-8 text, by multi search-and-replace tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quibbet/MSR.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetDictionary.h"

namespace UnicodeStuff {

// The two operations the rest of the program calls. The results are tagged UTF-8.
Quibbet NFD(const Quibbet& data);
Quibbet NFC(const Quibbet& data);
// NFD of UTF-8 bytes. *reordered tells whether combining characters were put in order (only with a
// table of combining classes), after which a decomposed character no longer stands where the
// decomposition of its character put it.
std::string NFDBytes(std::string_view data, bool* reordered = nullptr);
// How many characters of data have a byte of their decomposition in the byte ranges [first, last) of nfd,
// which is NFDBytes(data) (ranges in order, apart). A character counts once, however many of its
// decomposed characters the ranges hold; after a reordering each decomposed character counts.
int64_t CountDecomposedInto(std::string_view data, std::string_view nfd, bool reordered,
                            const std::vector<std::pair<size_t, size_t>>& ranges);

// The same count made as the ranges come, in order (a range may touch or overlap the ones before it):
// the decomposition is walked only as far as the ranges reach, and only where they are.
class DecomposedCount {
 public:
  // data and nfd must outlive the count.
  DecomposedCount(std::string_view data, std::string_view nfd, bool reordered)
      : data_(data), nfd_(nfd), reordered_(reordered) {}
  void Add(size_t first, size_t last);
  int64_t Total() const { return count_; }

 private:
  // The next decomposition at or after dp_.
  void NextMatch();
  // The character of nfd that holds byte at, within the stretch [lo, hi) that stands for itself (a byte
  // that begins no valid sequence counts as one): its end.
  size_t CharEnd(size_t at, size_t lo, size_t hi) const;

  std::string_view data_, nfd_;
  bool reordered_;
  const MSR::Dict* table_ = nullptr;  // the decomposition table, once the walk has begun
  bool inStep_ = false;               // decompositions are found where data_ and nfd_ part
  size_t dp_ = 0, np_ = 0;                    // data_[0, dp_) decomposes into nfd_[0, np_)
  size_t matchAt_ = 0, matchLen_ = 0, matchOut_ = 0;  // the next decomposition: where, its length, its output's
  size_t counted_ = 0;                        // bytes of nfd_ before this belong to characters looked at
  int64_t count_ = 0;
};

// --- Internals -----------------------------------------------------------------------------------

// The tables, built on first use from the built-in text or from the file of the same purpose in the
// application's folder, and kept for the rest of the run.
const MSR& DecompTable();
const MSR& CompTable();
// The combining classes: the first byte of a value is the class (an empty value counts as class 0).
const QuibbetDictionary<Quibbet>& CompDict();

std::string Decompose(std::string_view data);
std::string Compose(std::string_view data);
// Whether every key of DecompTable is one character whose decomposition differs from it within the bytes
// of both.
bool DecompositionsShowWhereTheyBegin();
// Sorts every run of two or more adjacent combining characters that is out of order, stably by class.
// Returns false, leaving out untouched, when no run is out of order.
bool ReorderCombiners(std::string_view data, std::string& out);

// Table text: lines split at LF (built-in texts have every line end made LF first), each "first TAB second".
// Mode 0: key second, value first, only for a second field of more than one character, first line wins.
// Mode 1: key second, value first. Mode 2: key first, value second.
std::unique_ptr<MSR> Load(const std::string& fileName, std::string_view table, int mode, bool hangul);
// The whole file of that name in the application's folder, or fallback when it is missing, unreadable or empty.
std::string FileLoad(const std::string& fileName, std::string_view fallback);
void LoadHangul(MSR& table, int mode);

// The built-in canonical decomposition table of Unicode 4.1.0 (lines separated by CR).
std::string_view BuiltInDecompTable();

// Drops the tables so the next use builds them again (at the end of the run, and for tests).
void Release();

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

}  // namespace UnicodeStuff
