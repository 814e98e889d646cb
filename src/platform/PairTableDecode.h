// Decoding of the double-byte encodings on the table road of TextEncoding.cpp in 64-byte blocks: the
// places where characters start are found for the whole block at once (a byte that may lead a pair,
// before one that may follow it, takes it along, and runs of such bytes pair off from their first),
// then each character is one look-up of its two bytes in a flat table of ready UTF-8, with no branch
// between one byte and two. A block holding anything the flat table leaves open (a replacement, a
// byte that pairs other than its class says, a longer output) is left to the step road whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pair_table {

// What the step road makes of a byte, or of a lead byte with the byte after it.
struct Step {
  uint32_t utf8 = 0;  // up to four bytes in memory order
  uint8_t len = 0;
  uint8_t used = 1;
  uint8_t reps = 0;
  bool isLong = false;  // more than four bytes
};

struct Table {
  static constexpr uint32_t kOpen = 0xC0000000u;
  // By b0 << 8 | b1 for a lead b0, by b0 alone for another byte (row 0, as 00 leads no pair): the
  // character that starts there, its UTF-8 in bytes 0-2 and the length in byte 3; kOpen where the step
  // road decides.
  std::vector<uint32_t> entries;
  // Bit 0: the byte leads a pair; bit 1: it may follow a lead.
  std::array<uint8_t, 256> classes{};
  // The two classes by the byte's high nibble, one bit per low nibble: 0-7, then 8-15.
  std::array<uint8_t, 16> leadLow{}, leadHigh{}, trailLow{}, trailHigh{};
  // The two classes as ranges of bytes [first, last], for the baseline kernel; none when there are more
  // than four.
  struct Range {
    uint8_t first, last;
  };
  std::vector<Range> leadRanges, trailRanges;
  // Blocks of ASCII alone are copied; `other` is an ASCII byte that is not itself (0x80: none).
  bool asciiCopy = false;
  uint8_t other = 0x80;
};

// The table for an encoding whose byte b0, when it starts a character and b1 follows, makes
// step(b0, b1); leads[b] tells whether b takes the next byte along with any. nullptr when no byte does.
std::unique_ptr<Table> Make(const std::function<Step(uint8_t, uint8_t)>& step, const std::array<bool, 256>& leads,
                            bool asciiIdentity, uint8_t asciiOther);

// Room that Decode needs at o past the output of n input bytes (at most three bytes each): a block left
// to the steps may have written that far.
constexpr size_t kSlack = 64 + 64 * 192;
inline size_t Room(size_t n) { return 3 * n + kSlack; }

// Decodes a prefix of in[0..n), which starts at a character, into o (Room(n) bytes): block by block
// while at least 65 bytes are left (the byte after a block is read), up to the first block that is left
// to the step road. Answers the prefix's length, which ends at a character; o is moved past its output.
size_t Decode(const Table& t, const uint8_t* in, size_t n, char*& o);

// Appends the decoded text to out, whose output takes at most `room` bytes, where the standard library
// can write into a string without filling it first (else false, with nothing done): the blocks here, the
// rest through steps(p, stop, o), which writes the characters from p on at o until it reaches stop (at
// most kSlack bytes past their output) and answers where it stopped, at a character.
bool DecodeInto(const Table& t, const uint8_t* in, size_t n, size_t room, std::string& out,
                const std::function<const uint8_t*(const uint8_t*, const uint8_t*, char*&)>& steps);

// The same with AVX2 classes; only called where the processor runs it.
size_t DecodeAVX2(const Table& t, const uint8_t* in, size_t n, char*& o);

}  // namespace pair_table
