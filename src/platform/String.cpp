/*
 * Keeps bytes tagged with an encoding, converting them on demand, and does UTF-8 case operations.
 * Case mapping and case-insensitive comparison take a byte-by-byte path when the text is all ASCII
 * and otherwise go through ICU. Comparison and folding go through UTF-16, with bad bytes as
 * U+FFFD. Concatenation converts the right side into the left side's encoding, and a string with
 * no encoding is read as UTF-8.
 */
#include "platform/String.h"

#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <memory>


namespace {

bool IsASCII(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

uint8_t AsciiLower(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

std::u16string ToUTF16(std::string_view utf8) {
  // Each UTF-8 byte yields at most one UTF-16 unit, and a bad byte becomes one U+FFFD, so size + 1
  // units suffice; on failure the result is empty.
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t len = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
  out.resize(U_SUCCESS(err) ? static_cast<size_t>(len) : 0);
  return out;
}

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

std::string MapCase(std::string_view utf8, bool upper) {
  if (IsASCII(utf8)) {
    std::string out(utf8);
    for (char& c : out) {
      uint8_t b = static_cast<uint8_t>(c);
      if (upper && b >= 'a' && b <= 'z') c = static_cast<char>(b - 32);
      if (!upper) c = static_cast<char>(AsciiLower(b));
    }
    return out;
  }
  UErrorCode err = U_ZERO_ERROR;
  // The empty locale name selects the root locale; if the map cannot be opened, the text comes
  // back unchanged.
  std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &err));
  if (U_FAILURE(err)) return std::string(utf8);
  // Case mapping can lengthen text, so the buffer starts at 1.5 times plus 16. On overflow ICU
  // reports the needed length, which the second attempt uses. Any other failure returns the input.
  std::string out(utf8.size() + utf8.size() / 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    err = U_ZERO_ERROR;
    auto fn = upper ? ucasemap_utf8ToUpper : ucasemap_utf8ToLower;
    int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                   static_cast<int32_t>(utf8.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(n));
      continue;
    }
    if (U_FAILURE(err)) return std::string(utf8);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  return std::string(utf8);
}

}  // namespace

String String::ConvertEncoding(const TextEncoding* encoding, int64_t* replaced) const {
  // A missing target or a missing converter returns the string unchanged.
  const TextEncoding* from = encoding_ ? encoding_ : Encodings::UTF8();
  if (!encoding) return *this;
  if (from == encoding) return DefineEncoding(encoding);
  std::unique_ptr<TextConverter> conv = GetTextConverter(from, encoding);
  if (!conv) return *this;
  return String(conv->ConvertBytes(bytes_, replaced), encoding);
}

std::string String::ToUTF8() const {
  if (!encoding_ || encoding_ == Encodings::UTF8()) return bytes_;
  return ConvertEncoding(Encodings::UTF8()).TakeBytes();
}

String String::operator+(const String& other) const {
  String out(*this);
  out += other;
  return out;
}

String& String::operator+=(const String& other) {
  // A string without an encoding takes the other's, so appending an encoded string to an unencoded
  // one copies its bytes raw.
  if (!encoding_) encoding_ = other.encoding_;
  if (!other.encoding_ || other.encoding_ == encoding_) {
    bytes_ += other.bytes_;
  } else {
    bytes_ += other.ConvertEncoding(encoding_).bytes_;
  }
  return *this;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (IsASCII(a) && IsASCII(b)) {
    // Comparing sizes is sound only on the ASCII path; full folding can change length (ß folds to
    // ss), which u_strCaseCompare handles.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (AsciiLower(static_cast<uint8_t>(a[i])) != AsciiLower(static_cast<uint8_t>(b[i]))) return false;
    return true;
  }
  std::u16string ua = ToUTF16(a);
  std::u16string ub = ToUTF16(b);
  UErrorCode err = U_ZERO_ERROR;
  int32_t c = u_strCaseCompare(ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                               static_cast<int32_t>(ub.size()), U_FOLD_CASE_DEFAULT, &err);
  // An ICU error counts as unequal.
  return U_SUCCESS(err) && c == 0;
}

std::string FoldCase(std::string_view utf8) {
  if (IsASCII(utf8)) return MapCase(utf8, false);
  // As EqualsIgnoreCase reads it: through UTF-16, bad bytes as U+FFFD.
  const std::u16string text = ToUTF16(utf8);
  std::u16string folded(text.size() + text.size() / 2 + 16, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), text.data(),
                            static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    folded.resize(static_cast<size_t>(n));
    err = U_ZERO_ERROR;
    n = u_strFoldCase(folded.data(), n, text.data(), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &err);
  }
  if (U_FAILURE(err)) return std::string(utf8);
  // A UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair gives four for two units). A
  // failed fold returns the input; a failed conversion returns an empty string.
  std::string out(static_cast<size_t>(n) * 3, '\0');
  int32_t len = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, folded.data(), n, &err);
  out.resize(U_SUCCESS(err) ? static_cast<size_t>(len) : 0);
  return out;
}

bool EqualsIgnoreCase(const String& a, const String& b) { return EqualsIgnoreCase(a.ToUTF8(), b.ToUTF8()); }

// The result is UTF-8, whatever the encoding of text.
String Lowercase(const String& text) { return String::FromUTF8(MapCase(text.ToUTF8(), false)); }

String Uppercase(const String& text) { return String::FromUTF8(MapCase(text.ToUTF8(), true)); }

String ReplaceLineEndings(const String& text, const String& ending) {
  std::string_view in = text.View();
  std::string_view eol = ending.View();
  std::string out;
  out.reserve(in.size() + in.size() / 16 + 16);
  size_t start = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '\r' && c != '\n') continue;
    out.append(in.data() + start, i - start);
    out.append(eol);
    // CRLF counts as one ending, so "a\r\nb\rc" with "\n" gives "a\nb\nc". The bytes of ending are
    // inserted unconverted, and the result keeps the encoding of text.
    if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
    start = i + 1;
  }
  out.append(in.data() + start, in.size() - start);
  return String(std::move(out), text.Encoding());
}
