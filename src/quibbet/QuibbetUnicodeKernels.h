// The vector kernels of the Unicode operations, one table per instruction set (library-internal).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quibbet_kernels {

struct UnicodeKernels {
  // How far the text is surely valid: an index at a character boundary up to which nothing is
  // wrong. The scalar checks go on from there and find the exact place of a fault.
  size_t (*validUTF8Prefix)(const uint8_t* s, size_t n);
  size_t (*validUTF16LEPrefix)(const uint8_t* s, size_t n);
  size_t (*validUTF16BEPrefix)(const uint8_t* s, size_t n);
  size_t (*validUTF32LEPrefix)(const uint8_t* s, size_t n);
  size_t (*validUTF32BEPrefix)(const uint8_t* s, size_t n);
  // Converts a prefix of s[0..n), which must be valid UTF-8, to UTF-16 or UTF-32 in the byte order
  // of the name; answers the input bytes taken (a character boundary) and moves o past the output.
  // Stores whole registers: o needs 128 spare bytes beyond the output. Null: no such kernel.
  size_t (*utf8ToUTF16LE)(const uint8_t* s, size_t n, uint8_t*& o);
  size_t (*utf8ToUTF16BE)(const uint8_t* s, size_t n, uint8_t*& o);
  size_t (*utf8ToUTF32LE)(const uint8_t* s, size_t n, uint8_t*& o);
  size_t (*utf8ToUTF32BE)(const uint8_t* s, size_t n, uint8_t*& o);
  // Converts a prefix of UTF-16 s[0..n) to UTF-8 up to the first unit it leaves to the scalar road
  // (any surrogate), which then checks it; answers the input bytes taken. Same spare room for o.
  size_t (*utf16LEToUTF8)(const uint8_t* s, size_t n, uint8_t*& o);
  size_t (*utf16BEToUTF8)(const uint8_t* s, size_t n, uint8_t*& o);
  // The same from UTF-32, up to the first unit that is not valid.
  size_t (*utf32LEToUTF8)(const uint8_t* s, size_t n, uint8_t*& o);
  size_t (*utf32BEToUTF8)(const uint8_t* s, size_t n, uint8_t*& o);
};

extern const UnicodeKernels kSSE2;
extern const UnicodeKernels kAVX2;
extern const UnicodeKernels kAVX512;

// The table of the kernel in use.
const UnicodeKernels& Active();

}  // namespace quibbet_kernels
