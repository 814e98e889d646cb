// Quibbet: a byte string tagged with a Unicode form, and the byte-level operations on it.
//
// Positions are 1-based and count bytes. A length or finish of kToEnd (2147483647) means "to the
// end"; positions past the data are clipped, so slices never fail. Searches answer the position of
// the hit, 0 when there is none. Sizes are 64-bit, so values over 2 GiB work.
//
// A default-constructed Quibbet is nil (a missing value); Quibbet("") is empty but present.
// `q == nullptr` and IsEmpty(q) hold exactly when q has no bytes, nil or not; IsNil() and Exists()
// tell the two apart.
//
// Tags: UTF() is 0 (plain bytes), 8, 16 or 32; BigEndian() gives the byte order of 16 and 32.
// Values made from text are tagged UTF-8 (big-endian flag set) unless told otherwise; slices and
// copies keep the tags of their source. Slices are never nil.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QuibbetCharSet;
class QuibbetByteMap;

class Quibbet {
 public:
  static constexpr int64_t kToEnd = 2147483647;

  // Nil.
  Quibbet() = default;
  Quibbet(std::nullptr_t) {}
  // Present values (empty when the text is empty); a null char pointer gives nil.
  Quibbet(std::string bytes, int utf = 8, bool bigEndian = true);
  Quibbet(std::string_view bytes, int utf = 8, bool bigEndian = true);
  Quibbet(const char* text, int utf = 8, bool bigEndian = true);
  Quibbet(const uint8_t* bytes, size_t n, int utf = 8, bool bigEndian = true);

  // An empty, present value.
  static Quibbet Empty(int utf = 8, bool bigEndian = true) { return Quibbet(std::string(), utf, bigEndian); }
  // One byte.
  static Quibbet ChrB(uint8_t byte);
  // The UTF-8 bytes of a code point (tagged 8). Surrogate values are written in the 3-byte form;
  // values above 0x10FFFF give an empty value.
  static Quibbet Chr(uint32_t codePoint);

  // --- Storage and tags -----------------------------------------------------------------------
  bool IsNil() const { return nil_; }
  int64_t Length() const { return static_cast<int64_t>(bytes_.size()); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(bytes_.data()); }
  std::string_view View() const { return bytes_; }
  const std::string& Str() const { return bytes_; }
  std::string ToString() const { return bytes_; }
  // Hands the bytes over without copying; the value is left nil.
  std::string TakeString() &&;

  int UTF() const { return utf_; }
  bool BigEndian() const { return bigEndian_; }
  void SetUTF(int utf) { utf_ = static_cast<int8_t>(utf); }
  void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
  void SetTags(int utf, bool bigEndian) { SetUTF(utf); bigEndian_ = bigEndian; }
  Quibbet WithTags(int utf, bool bigEndian) const;
  // An independent copy with the same bytes and tags (values never share storage anyway).
  Quibbet ObjectCopy() const { return *this; }

  // --- Bytes and slices ---------------------------------------------------------------------
  // The byte at pos (0..255), or -1 when pos is outside the value.
  int ByteValue(int64_t pos) const;
  Quibbet Mid(int64_t start, int64_t length = kToEnd) const;
  Quibbet Left(int64_t n) const;
  Quibbet Right(int64_t n) const;
  // The value without its last n bytes.
  Quibbet RevMid(int64_t n) const;
  // The bytes from start up to, not including, after.
  Quibbet Range(int64_t start, int64_t after) const;
  // Surrounding white space (blank, TAB, LF, CR) removed.
  Quibbet Trim() const;
  // Every byte mapped through the map; tags kept.
  Quibbet MapBytes(const QuibbetByteMap& map) const;

  // --- Searches: forward from start up to finish (inclusive, kToEnd = the end) -------------------
  // The first occurrence of find at or after start; 0 when not found or find is empty.
  int64_t InStr(int64_t start, const Quibbet& find, bool lexical = false) const;
  int64_t InByte(int64_t start, uint8_t byte, int64_t finish = kToEnd) const;
  // Backward: the last position at or before start (kToEnd = from the end) holding byte.
  int64_t InRevByte(uint8_t byte, int64_t start = kToEnd) const;
  // First byte that is / is not in the set.
  int64_t InCharSet(int64_t start, const QuibbetCharSet& set, int64_t finish = kToEnd) const;
  int64_t OutCharSet(int64_t start, const QuibbetCharSet& set, int64_t finish = kToEnd) const;
  // First byte that is not white space (blank, TAB, LF, CR).
  int64_t OutWhite(int64_t start, int64_t finish = kToEnd) const;
  static bool IsWhite(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

  // --- Comparison (lexical: ASCII letters compare without case) ---------------------------------
  bool Equals(const Quibbet& other, bool lexical = false) const;
  // The bytes from start, as many as other has, equal other (false when they run past the end).
  bool MidEquals(int64_t start, const Quibbet& other, bool lexical = false) const;

  // --- Numbers ------------------------------------------------------------------------------
  // Decimal (optional sign) / hexadecimal number read from start, after leading white space, up to
  // the first byte that is not a digit or past finish; 0 when there is none; clamps on overflow.
  int64_t TextInteger(int64_t start = 1, int64_t finish = kToEnd) const;
  int64_t HexInteger(int64_t start = 1, int64_t finish = kToEnd) const;

  // --- Unicode (QuibbetUnicode.cpp) -----------------------------------------------------------
  // 0 when the bytes are valid in the tagged form, else the position of the first bad byte: the
  // first byte of an overlong, surrogate, above-U+10FFFF or cut sequence, of a stray continuation
  // byte or impossible byte (UTF-8), of an unpaired surrogate or cut unit (UTF-16), of a surrogate,
  // above-U+10FFFF value or cut unit (UTF-32). Plain bytes (UTF 0) are always valid.
  int64_t Verify() const;

  // Converts to the given form (0, 8, 16, 32) and byte order; the result carries those tags.
  // Form 0 means single bytes: from it, each byte is the code point of the same value (Latin-1);
  // to it, a character up to U+00FF becomes that byte and a higher one is kept as its UTF-8 bytes.
  // Bad input is never repaired: when the value is not valid in its own form (Verify above 0),
  // nothing is converted, the result is the value unchanged with its own tags (so Verify of the
  // result still reports the same byte), and *badPos receives that position. With valid input
  // *badPos is 0.
  Quibbet ConvertTo(int utf, bool bigEndian, int64_t* badPos = nullptr) const;
  Quibbet ConvertToUTF8(int64_t* badPos = nullptr) const { return ConvertTo(8, true, badPos); }
  // ConvertTo of the bytes from position start on that, in the same pass, makes every line ending
  // (CR LF, CR or LF) the given one, whose characters are given as UTF-8 ("\r", "\n" or "\r\n"),
  // and with mark puts the byte-order mark of the target form in front. Bad input as above; *badPos
  // is a position in this value.
  Quibbet ConvertTo(int utf, bool bigEndian, std::string_view ending, int64_t* badPos, bool mark = false,
                    int64_t start = 1) const;

  // The value with the byte-order mark of its form in front (the mark alone for an empty value);
  // untagged values come back unchanged.
  Quibbet BOM() const;
  // When the value starts with a byte-order mark, sets the tags to its form and answers its length
  // (2, 3 or 4); otherwise leaves the tags and answers 0. FF FE 00 00 reads as UTF-32LE.
  int EncodingReadBOM();
  // Sets the tags from the way an XML text begins (the autodetection table of XML 1.0, applied to
  // the first four bytes, any ASCII byte but 0 standing for "<" and "?"); an ASCII-compatible start gives
  // UTF-8, unless bytes above 127 there do not begin valid UTF-8, which gives 0 (as do EBCDIC and
  // the unusual UCS-4 byte orders).
  void EncodingXMLGuess();

  // Repair in the tagged form: every byte of UTF-8 that is not part of a valid sequence, and every
  // bad or cut unit of UTF-16 and UTF-32, becomes one '?' in that form (kCleanseQuestion, the only
  // mode); the tags stay. Valid text and plain bytes come back unchanged.
  static constexpr int kCleanseQuestion = 128;
  Quibbet Cleanse(int mode = kCleanseQuestion) const;
  // Length of an incomplete but so far valid UTF-8 sequence at the very end (1 to 3), else 0.
  int Scan_BadUTF8AtEnd() const;
  // No byte above 127.
  bool IsASCII() const;
  // Number of UTF-8 characters; each byte not part of a valid sequence counts as one.
  int64_t LengthUTF8() const;
  // The code points in the tagged form (bytes for UTF 0). A bad unit gives a lone surrogate value,
  // never a character: a bad UTF-8 byte b gives 0xDC00 + b, an unpaired UTF-16 surrogate or bad
  // UTF-32 unit its own value, and each byte of a cut unit 0xDC00 + byte.
  std::vector<uint32_t> Characters() const;

  // --- Operators ----------------------------------------------------------------------------
  friend bool operator==(const Quibbet& a, std::nullptr_t) { return a.bytes_.empty(); }
  friend bool operator==(const Quibbet& a, const Quibbet& b) { return a.bytes_ == b.bytes_; }
  friend bool operator==(const Quibbet& a, std::string_view b) { return a.bytes_ == b; }
  friend bool operator==(const Quibbet& a, const std::string& b) { return a.bytes_ == b; }
  friend bool operator==(const Quibbet& a, const char* b) { return b ? a.bytes_ == b : a.bytes_.empty(); }
  friend std::strong_ordering operator<=>(const Quibbet& a, const Quibbet& b) {
    int c = a.bytes_.compare(b.bytes_);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
  // Joined bytes with the tags of the left side.
  friend Quibbet operator+(const Quibbet& a, const Quibbet& b);

 private:
  std::string bytes_;
  bool nil_ = true;
  int8_t utf_ = 8;
  bool bigEndian_ = true;
};

// Slider: a window (Start up to After) on a value.
class QuibbetSlider {
 public:
  QuibbetSlider() = default;
  explicit QuibbetSlider(Quibbet data, int64_t start = 1, int64_t after = 1)
      : data_(std::move(data)), start_(start), after_(after) {}

  const Quibbet& Data() const { return data_; }
  void SetData(Quibbet data) { data_ = std::move(data); start_ = after_ = 1; }
  int64_t Start() const { return start_; }
  int64_t After() const { return after_; }
  int64_t Length() const { return after_ - start_; }
  void SetWindow(int64_t start, int64_t after) { start_ = start; after_ = after; }
  // The bytes in the window.
  Quibbet Value() const { return data_.Range(start_, after_); }

 protected:
  Quibbet data_;
  int64_t start_ = 1;
  int64_t after_ = 1;
};

// Module functions.
// The value of a hexadecimal digit (either case), -1 for any other byte.
inline int HexDigitValue(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}
inline bool IsEmpty(const Quibbet& q) { return q.Length() == 0; }
// Present (not nil), possibly empty.
inline bool Exists(const Quibbet& q) { return !q.IsNil(); }

// Whole-file read by POSIX path bytes. Nil when the file cannot be opened or read in full (a folder,
// a missing file, a short read), with errno's value in *error; only regular files are read, anything
// else (a named pipe, a device) gives EINVAL at once, without waiting. An empty file gives an empty,
// present value. The bytes are tagged UTF-8.
Quibbet QuibbetOfFile(std::string_view posixPath, int* error = nullptr);
// The working directory as POSIX path bytes; nil when it cannot be read.
Quibbet GetCWD();
// Makes path the working directory; false when that fails.
bool chdir(const Quibbet& path);

struct QuibbetColor {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const QuibbetColor&) const = default;
};
// 0xRRGGBB and back (bits above 24 ignored).
inline int64_t ColorToInteger(QuibbetColor c) { return (int64_t{c.red} << 16) | (c.green << 8) | c.blue; }
inline QuibbetColor IntegerToColor(int64_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
