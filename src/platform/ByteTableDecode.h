// Decoding of an encoding of one byte a character through a table of its 256 bytes, for the table road
// of TextEncoding.cpp: runs of ASCII sixteen bytes at a time, and blocks with other bytes in them byte by
// byte without a branch, so text that mixes the two (most European text) costs no mispredicted jumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace byte_table {

// One byte's entry: its UTF-8 in bytes 0-3 (memory order), the length in byte 4, the replacements it
// counts in byte 5.
inline uint64_t Entry(uint32_t utf8, uint8_t len, uint8_t reps) {
  return uint64_t{utf8} | uint64_t{len} << 32 | uint64_t{reps} << 40;
}

// Room that Decode needs at o for n input bytes.
inline size_t Room(size_t n) { return 4 * n + 32; }

// For the AVX-512 kernels, tables whose ASCII bytes stand for themselves: the UTF-8 of the bytes 80-FF as
// three parts, byte k of the UTF-8 of b in part[k][b & 0x7F], 0 past its end. Part 0 holds 0 for a byte
// that goes through the table instead (one that counts a replacement or makes four bytes).
struct WideDecode {
  bool usable = false;
  uint8_t part[3][128] = {};
};
WideDecode MakeWideDecode(const uint64_t* entries);

// Whether the AVX-512 kernels below are the ones to run: the AVX-512 choice, on a processor with VBMI2.
bool RunsWide();

// Decodes in[0..n) into o, which has Room(n) bytes; answers the bytes written and adds the replacements to
// reps. With asciiIdentity, every ASCII byte but `other` stands for itself (0x80: no such byte). With
// latinTail as well, and no such byte, bytes A0-FF are U+00A0-U+00FF and count no replacement. A usable
// `wide` serves on the AVX-512 choice.
size_t Decode(const uint64_t* entries, bool asciiIdentity, uint8_t other, bool latinTail, const uint8_t* in, size_t n,
              char* o, int64_t& reps, const WideDecode* wide = nullptr);

// Decode of the whole of in[0..n), appended to out and written in place: out is sized once for the longest
// result, `most` (the sum over the bytes of the longest entry each may make), and cut to length, so the
// room past the result is address space that is never touched. Answers the replacements.
int64_t DecodeAppend(const uint64_t* entries, bool asciiIdentity, uint8_t other, bool latinTail,
                     const WideDecode* wide, size_t most, const uint8_t* in, size_t n, std::string& out);

size_t DecodeWideAVX512(const WideDecode& wide, const uint64_t* entries, const uint8_t* in, size_t n, char*& o,
                        int64_t& reps);

// The AVX2 kernel for latinTail tables: decodes a prefix of in[0..n) and answers its length, o moved past
// the output.
size_t DecodeLatinAVX2(const uint64_t* entries, const uint8_t* in, size_t n, char*& o, int64_t& reps);

// The other way, for tables in which ASCII and U+00A0-U+00FF are their own bytes: takes a prefix of the
// UTF-8 in[0..n) made of those characters alone, writes their bytes at o (n + 16 bytes of room) and moves
// o past them; answers the length of the prefix, at a character boundary.
size_t EncodeLatinAVX2(const uint8_t* in, size_t n, char*& o);

// Encoding to a table of one byte a character. `simple` holds, for each BMP code point, 0x100 | its byte
// where it is that byte alone, with 0x200 added where that counts one replacement; else 0.
//
// For the AVX-512 kernel: characters of two bytes of UTF-8 whose lead is one of four chosen leads (slotOf,
// by lead & 0x3F, 0xFF for the others) map through part[slot * 64 + (continuation & 0x3F)], 0 for none;
// U+2000-U+203F (dashes, quotes, the ellipsis) through punctuation[c & 0x3F]. A nonzero `substitute` is
// the byte of every character there that counts a replacement, and of no other.
struct WideEncode {
  bool usable = false;
  uint8_t slotOf[64] = {};
  uint8_t part[256] = {};
  uint8_t punctuation[64] = {};
  uint8_t substitute = 0;
};
// asciiIdentity: every ASCII character is its own byte.
WideEncode MakeWideEncode(const uint16_t* simple, bool asciiIdentity);

// Encodes the longest prefix of the UTF-8 in[0..n) whose characters `simple` holds, appended to out in
// place, adding the replacements to reps; answers its length, at a character boundary. asciiIdentity: every ASCII character is its own
// byte; latinTail as well: so are U+00A0-U+00FF.
size_t EncodeAppend(const uint16_t* simple, bool asciiIdentity, bool latinTail, const WideEncode* wide,
                    const uint8_t* in, size_t n, std::string& out, int64_t& reps);

// The AVX-512 kernel of EncodeAppend: a prefix of in[0..n) of ASCII and the two-byte characters of `wide`,
// written at o (n + 64 bytes of room), o moved past, the replacements added to reps; answers its length,
// at a character boundary.
size_t EncodeWideAVX512(const WideEncode& wide, const uint8_t* in, size_t n, char*& o, int64_t& reps);
// The same with AVX2, thirty-two bytes a step (n + 32 bytes of room).
size_t EncodeWideAVX2(const WideEncode& wide, const uint8_t* in, size_t n, char*& o, int64_t& reps);

}  // namespace byte_table
