// Decoding of an encoding of one byte a character through a table of its 256 bytes, for the table road
// of TextEncoding.cpp: runs of ASCII sixteen bytes at a time, and blocks with other bytes in them byte by
// byte without a branch, so text that mixes the two (most European text) costs no mispredicted jumps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace byte_table {

// One byte's entry: its UTF-8 in bytes 0-3 (memory order), the length in byte 4, the replacements it
// counts in byte 5.
inline uint64_t Entry(uint32_t utf8, uint8_t len, uint8_t reps) {
  return uint64_t{utf8} | uint64_t{len} << 32 | uint64_t{reps} << 40;
}

// Room that Decode needs at o for n input bytes.
inline size_t Room(size_t n) { return 4 * n + 32; }

// Decodes in[0..n) into o, which has Room(n) bytes; answers the bytes written and adds the replacements to
// reps. With asciiIdentity, every ASCII byte but `other` stands for itself (0x80: no such byte). With
// latinTail as well, and no such byte, bytes A0-FF are U+00A0-U+00FF and count no replacement.
size_t Decode(const uint64_t* entries, bool asciiIdentity, uint8_t other, bool latinTail, const uint8_t* in, size_t n,
              char* o, int64_t& reps);

// The AVX2 kernel for latinTail tables: decodes a prefix of in[0..n) and answers its length, o moved past
// the output.
size_t DecodeLatinAVX2(const uint64_t* entries, const uint8_t* in, size_t n, char*& o, int64_t& reps);

// The other way, for tables in which ASCII and U+00A0-U+00FF are their own bytes: takes a prefix of the
// UTF-8 in[0..n) made of those characters alone, writes their bytes at o (n + 16 bytes of room) and moves
// o past them; answers the length of the prefix, at a character boundary.
size_t EncodeLatinAVX2(const uint8_t* in, size_t n, char*& o);

}  // namespace byte_table
