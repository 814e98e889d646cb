// The program's text value: bytes plus the encoding they are in (nullptr when nobody said).
//
// Byte operations never look at the tag; conversions go through the tag. Comparison with == is
// byte for byte; where text is compared as the user reads it, use EqualsIgnoreCase.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/TextEncoding.h"

class Quibbet;

class String {
 public:
  String() = default;
  explicit String(std::string bytes, const TextEncoding* encoding = nullptr)
      : bytes_(std::move(bytes)), encoding_(encoding) {}
  // UTF-8 text from a literal or a view.
  String(const char* utf8) : bytes_(utf8 ? utf8 : ""), encoding_(Encodings::UTF8()) {}
  static String FromUTF8(std::string_view utf8) { return String(std::string(utf8), Encodings::UTF8()); }
  static String FromBytes(std::string_view bytes, const TextEncoding* encoding = nullptr) {
    return String(std::string(bytes), encoding);
  }

  const std::string& Bytes() const { return bytes_; }
  std::string& MutableBytes() { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes_.data()); }
  int64_t LenB() const { return static_cast<int64_t>(bytes_.size()); }
  bool IsEmpty() const { return bytes_.empty(); }
  std::string_view View() const { return bytes_; }

  const TextEncoding* Encoding() const { return encoding_; }

  // The same bytes, tagged with another encoding (nullptr removes the tag).
  String DefineEncoding(const TextEncoding* encoding) const { return String(bytes_, encoding); }
  // The text converted into the encoding; untagged bytes are taken as UTF-8. Characters the target
  // cannot hold are replaced (see TextConverter) and counted in *replaced. When the platform has no
  // converter between the two, the text comes back unchanged, still with its own tag.
  String ConvertEncoding(const TextEncoding* encoding, int64_t* replaced = nullptr) const;

  // The text as UTF-8 bytes (converted when tagged otherwise).
  std::string ToUTF8() const;

  String operator+(const String& other) const;
  String& operator+=(const String& other);

  friend bool operator==(const String& a, const String& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
  const TextEncoding* encoding_ = nullptr;
};

// Equality as a reader sees it: both converted to UTF-8, then compared with Unicode case folding.
bool EqualsIgnoreCase(const String& a, const String& b);
bool EqualsIgnoreCase(std::string_view utf8a, std::string_view utf8b);
// The UTF-8 text with Unicode case folding, as UTF-8: EqualsIgnoreCase(a, b) exactly when the foldings of a
// and b are equal, so a folding can stand for its text as a key of a set or a map.
std::string FoldCase(std::string_view utf8);

// Unicode case mapping of the text (as UTF-8; the result is tagged UTF-8).
String Lowercase(const String& text);
String Uppercase(const String& text);

// Every line ending (CR LF, CR or LF) replaced by the given one; the tag stays.
String ReplaceLineEndings(const String& text, const String& ending);

// RFC 2045 decoders, lenient like mail readers: the result is untagged bytes.
String DecodeBase64(const String& text);
String DecodeQuotedPrintable(const String& text);

// The platform's line ending.
inline constexpr std::string_view EndOfLine = "\n";

// Conversion to and from the text-data library's byte string keeps the bytes. A String in UTF-8 becomes
// a value tagged 8, one in another Unicode form a value tagged 16 or 32 with its byte order; a value
// tagged 8 becomes a UTF-8 String, 16 or 32 the matching Unicode encoding, 0 an untagged String.
String StringFromQuibbet(const Quibbet& q);
Quibbet QuibbetFromString(const String& s);
// The same, taking the bytes over instead of copying them.
Quibbet QuibbetFromString(String&& s);
